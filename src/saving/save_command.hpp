// The native command `save_file_with_dialog`.
#pragma once

#include "lib/command_table.hpp"
#include "lib/task_pool.hpp"
#include "platform/save_dialog.hpp"

namespace quelmora {

// The command runs on `pool`: the dialog is waited for there, and each call gets its own dialog.
void register_save_command(CommandTable& commands, SaveDialog& dialog, TaskPool& pool);

}  // namespace quelmora

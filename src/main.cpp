// quelmora: the desktop host.
#include "lib/asset_table.hpp"
#include "platform/gtk/desktop_main.hpp"

int main(int argc, char** argv) { return quelmora::run_desktop(argc, argv, quelmora::embedded_assets()); }

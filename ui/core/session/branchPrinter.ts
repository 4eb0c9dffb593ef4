// The selected branch's own receipt printer, which wins over the printer chosen on the device. The
// session keeps it current; ticket printing reads it when it prints.

let branchPrinter: string | null = null;

export function setBranchTicketPrinter(name: string | null): void {
  branchPrinter = name;
}

export function getBranchTicketPrinter(): string | null {
  return branchPrinter;
}

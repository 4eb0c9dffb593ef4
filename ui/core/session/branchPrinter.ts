// The selected branch's own receipt printer belongs to printing; the session only keeps it current.
export { getBranchTicketPrinter, setBranchTicketPrinter } from '../../printing/receiptPrinter';

// Printing in the client: the receipt printer of this computer, the print routines, the browser
// ticket, the printer's status and diagnosis, labels and the printing settings page.
export * from './browserTicket';
export * from './DiagnosisDialog';
export * from './healthSignals';
export * from './hostCommands';
export * from './PrinterChooser';
export * from './PrinterStatus';
export * from './PrintingSettingsPage';
export * from './productLabel';
export * from './receiptPrinter';
export * from './SaleTicketPrinting';
export * from './vouchers';

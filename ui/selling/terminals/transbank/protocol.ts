// What the USB terminal's messages mean, in one place: the commands, the fields of each answer in
// order, the texts of the response codes and of the states shown while the customer operates the
// terminal, and the time limits and retry counts. Where the terminal maker's wording or numbering
// was not certain, the plainest reading was taken; a correction belongs here and nowhere else.

export const BAUD_RATE = 115_200;

/** The terminal must acknowledge a message within this time. */
export const ACK_TIMEOUT_MS = 2_000;
/** After acknowledging a request, the terminal must answer within this time. */
export const ANSWER_TIMEOUT_MS = 150_000;
/** Sends of one message in all when the terminal answers NAK (the first one included). */
export const MAX_SENDS = 3;
/** Damaged copies of one answer accepted, each refused with NAK, before giving up. */
export const MAX_DAMAGED_ANSWERS = 3;

/** The function code that opens each request. */
export const COMMAND = {
  poll: '0100',
  sale: '0200',
  lastSale: '0250',
  salesDetail: '0260',
  setNormalMode: '0300',
  closeDay: '0500',
  getTotals: '0700',
  loadKeys: '0800',
  refund: '1200',
} as const;

/** The texts of the requests, exactly as sent. */
export const REQUEST = {
  poll: () => COMMAND.poll,
  /** The sale: amount, ticket, two fields left to the terminal's defaults, and the intermediate-states switch. */
  sale: (amount: number, ticket: string, intermediateStates: boolean) =>
    `${COMMAND.sale}|${amount}|${ticket}|||${intermediateStates ? 1 : 0}`,
  lastSale: () => `${COMMAND.lastSale}|`,
  /** "0" asks the terminal to print the detail itself, "1" to send each sale to the register. */
  salesDetail: (printOnTerminal: boolean) => `${COMMAND.salesDetail}|${printOnTerminal ? 0 : 1}|`,
  setNormalMode: () => COMMAND.setNormalMode,
  closeDay: () => `${COMMAND.closeDay}||`,
  getTotals: () => `${COMMAND.getTotals}||`,
  loadKeys: () => COMMAND.loadKeys,
  refund: (operationNumber: string) => `${COMMAND.refund}|${operationNumber}|`,
} as const;

/** A state the terminal reports while the customer operates it: "0900|{code}". */
export const INTERMEDIATE_CODE = '0900';

/** The fields of a sale answer after its function code; the last sale and each sale of the detail use them too. */
export const SALE_FIELDS = [
  'responseCode',
  'commerceCode',
  'terminalId',
  'ticket',
  'authorizationCode',
  'amount',
  'sharesNumber',
  'sharesAmount',
  'last4Digits',
  'operationNumber',
  'cardType',
  'accountingDate',
  'accountNumber',
  'cardBrand',
  'realDate',
  'realTime',
  'employeeId',
  'tip',
] as const;

/** Each request's answer: its function code and fields, or none when the acknowledgement is the whole answer. */
export const ANSWER: Record<keyof typeof COMMAND, { code: string; fields: readonly string[] } | null> = {
  poll: null,
  setNormalMode: null,
  sale: { code: '0210', fields: SALE_FIELDS },
  lastSale: { code: '0260', fields: SALE_FIELDS },
  salesDetail: { code: '0261', fields: SALE_FIELDS },
  closeDay: { code: '0510', fields: ['responseCode', 'commerceCode', 'terminalId'] },
  getTotals: { code: '0710', fields: ['responseCode', 'txCount', 'txTotal'] },
  loadKeys: { code: '0810', fields: ['responseCode', 'commerceCode', 'terminalId'] },
  refund: {
    code: '1210',
    fields: ['responseCode', 'commerceCode', 'terminalId', 'authorizationCode', 'operationNumber'],
  },
};

/**
 * The detail sent to the register ends with a message that holds the detail's function code and
 * nothing else; a printed detail is only acknowledged.
 */
export function endsSalesDetail(fields: readonly string[]): boolean {
  return fields.length === 1 || fields.slice(1).every((field) => field === '');
}

export const RESPONSE_TEXTS: Readonly<Record<number, string>> = {
  0: 'Aprobado',
  1: 'Rechazado',
  2: 'Host no responde',
  3: 'Conexión falló',
  4: 'Transacción ya fue anulada',
  5: 'No existe transacción para anular',
  6: 'Tarjeta no soportada',
  7: 'Transacción cancelada desde el POS',
  8: 'No puede anular transacción de débito',
  9: 'Error de lectura de tarjeta',
  10: 'Monto menor al mínimo permitido',
  11: 'No existe venta',
  12: 'Transacción no soportada',
  13: 'Debe ejecutar cierre',
  14: 'No hay tono',
  16: 'Error de formato en la respuesta del host',
  17: 'Error en los 4 últimos dígitos',
  18: 'Menú inválido',
  20: 'Tarjeta inválida',
  21: 'Anulación no permitida',
  22: 'Tiempo de espera agotado',
  24: 'Impresora sin papel',
  25: 'Fecha inválida',
  26: 'Debe cargar llaves',
  27: 'Debe actualizar',
  60: 'Error en número de cuotas',
  61: 'Error en armado de solicitud',
  62: 'Problema con el pinpad interno',
  65: 'Error al procesar la respuesta del host',
  67: 'Superó el número máximo de ventas, debe ejecutar cierre',
  68: 'Error genérico, falla al ingresar montos',
  70: 'Error de formato del campo boleta',
  71: 'Error de largo del campo de impresión',
  72: 'Error de monto de venta, debe ser mayor que 0',
  73: 'Terminal ID no configurado',
  74: 'Debe configurar código de comercio',
};

export const INTERMEDIATE_TEXTS: Readonly<Record<number, string>> = {
  78: 'Lectura de tarjeta',
  79: 'Confirmación de monto',
  80: 'Selección de cuotas',
  81: 'Ingreso de cuotas',
  82: 'Confirmación de cuotas',
  83: 'Aceptar consulta de cuotas',
  84: 'Opción mes de gracia',
  85: 'Selección de tipo de cuotas',
  86: 'Ingreso de clave',
  87: 'Envío de transacción al host',
  88: 'Espera de respuesta del host',
};

export function responseText(code: number): string {
  return RESPONSE_TEXTS[code] ?? `Respuesta del terminal con código ${code}`;
}

export function intermediateText(code: number): string {
  return INTERMEDIATE_TEXTS[code] ?? `Terminal en proceso (${code})`;
}

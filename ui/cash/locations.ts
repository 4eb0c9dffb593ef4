// Where cash goes to or comes from, with the words each place is named by on this screen and in the
// safe's panel: what it is, "from …", "to …", who is asked for and the role that person had.

export type MoneyLocation =
  'unassigned' | 'drawer' | 'safe' | 'bank' | 'owner' | 'expense' | 'branch_transfer' | 'other';

export interface LocationLabels {
  name: string;
  from: string;
  to: string;
  /** The question that asks for the person; "unassigned" asks for nobody. */
  personQuestion: string | null;
  personRole: string;
}

export const LOCATIONS: Readonly<Record<MoneyLocation, LocationLabels>> = {
  unassigned: {
    name: 'Todavía no se guarda',
    from: 'sin origen registrado',
    to: 'sin destino todavía',
    personQuestion: null,
    personRole: 'a cargo de',
  },
  drawer: {
    name: 'De vuelta al cajón (vuelto)',
    from: 'desde el cajón',
    to: 'al cajón',
    personQuestion: '¿Quién lo repone?',
    personRole: 'repuesto por',
  },
  safe: {
    name: 'Caja fuerte',
    from: 'desde la caja fuerte',
    to: 'a la caja fuerte',
    personQuestion: '¿Quién lo guarda?',
    personRole: 'guardado por',
  },
  bank: {
    name: 'Banco',
    from: 'desde el banco',
    to: 'al banco',
    personQuestion: '¿Quién lo lleva al banco?',
    personRole: 'llevado por',
  },
  owner: {
    name: 'Retiro del dueño',
    from: 'desde el dueño',
    to: 'al dueño',
    personQuestion: '¿Quién se lo llevó?',
    personRole: 'entregado a',
  },
  expense: {
    name: 'Pago de un gasto',
    from: 'desde un gasto',
    to: 'a un gasto',
    personQuestion: '¿Quién hizo el pago?',
    personRole: 'pagado por',
  },
  branch_transfer: {
    name: 'Otra sucursal',
    from: 'desde otra sucursal',
    to: 'a otra sucursal',
    personQuestion: '¿Quién lo recibe allá?',
    personRole: 'recibido por',
  },
  other: {
    name: 'Otro',
    from: 'desde otro lado',
    to: 'a otro destino',
    personQuestion: '¿Quién queda a cargo?',
    personRole: 'a cargo de',
  },
};

/** Where a withdrawal from the drawer may go, in the order offered; the safe comes first and is the default. */
export const WITHDRAWAL_DESTINATIONS: readonly MoneyLocation[] = [
  'safe',
  'bank',
  'owner',
  'branch_transfer',
  'expense',
  'other',
];

/** The labels of a place the service named; an unknown key reads as "other". */
export function locationLabels(key: string | null | undefined): LocationLabels {
  return key && Object.hasOwn(LOCATIONS, key) ? LOCATIONS[key as MoneyLocation] : LOCATIONS.other;
}

// Hints of the product form that depend on the shop's trade and on the product's category.

const WEIGHT_HINTS: Record<string, string> = {
  jewelry: 'Peso de la pieza. Típico en joyería: anillo 2-6 g, cadena 5-15 g.',
  clothing: 'Opcional. Para ropa usa el campo Talla.',
  footwear: 'Opcional. Para calzado usa el campo Talla.',
  grocery: 'Cantidad del envase (1kg, 500g, 1L, 2L, etc.).',
  perfumery: 'Volumen del envase (50 ml, 100 ml, 250 ml, etc.).',
  hardware: 'Medida física (mm, cm, m) o cantidad por envase.',
  bookstore: 'Opcional. Para útiles describe formato (hojas, tamaño).',
  petshop: 'Peso del envase (kg, g) o cantidad por unidad.',
  electronics: 'Medida cuando aplique (m de cable, W de potencia).',
  crafts: 'Tamaño de la pieza (cm) o peso cuando sea lo relevante.',
  general: 'Peso o medida del producto con su unidad.',
};

export function weightHint(industry: unknown): string {
  return (
    (typeof industry === 'string' && Object.hasOwn(WEIGHT_HINTS, industry) && WEIGHT_HINTS[industry]) ||
    WEIGHT_HINTS.general
  );
}

const SIZE_HINTS: Array<[string[], string]> = [
  [['anill', 'alianz', 'sortij'], 'Ej: 12, 15, 18 (calibre del aro).'],
  [['cadena', 'colgant'], 'Ej: 45cm, 60cm, 70cm (largo).'],
  [['pulser'], 'Ej: 18cm, 19cm, 20cm (largo).'],
  [['reloj'], 'Ej: 40mm (diámetro) o talla de pulsera.'],
  [['aro', 'pendient'], 'Suele no aplicar — déjalo vacío.'],
  [['ropa', 'polera', 'camiset', 'pantal', 'vestid'], 'Ej: S, M, L, XL o 38, 40, 42.'],
  [['zapato', 'zapatill', 'calzado'], 'Ej: 38, 39, 40, 8.5.'],
];

export function sizeHint(primaryCategory: string | null | undefined): string {
  const name = (primaryCategory ?? '').toLowerCase();
  for (const [stems, hint] of SIZE_HINTS) {
    if (stems.some((stem) => name.includes(stem))) return hint;
  }
  return 'Texto libre. Lo que pongas acá sale tal cual en la etiqueta.';
}

export const MEASUREMENT_UNITS: Array<[string, string]> = [
  ['', '—'],
  ['g', 'g (gramos)'],
  ['kg', 'kg (kilos)'],
  ['mg', 'mg (miligramos)'],
  ['ml', 'ml (mililitros)'],
  ['l', 'l (litros)'],
  ['cm', 'cm (centímetros)'],
  ['m', 'm (metros)'],
  ['mm', 'mm (milímetros)'],
  ['un', 'un (unidad)'],
];

export const SALE_UNITS: Array<[string, string]> = [
  ['g', 'gramos (g)'],
  ['kg', 'kilogramos (kg)'],
  ['mg', 'miligramos (mg)'],
  ['ml', 'mililitros (ml)'],
  ['L', 'litros (L)'],
  ['cm', 'centímetros (cm)'],
  ['m', 'metros (m)'],
];

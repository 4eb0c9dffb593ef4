// A generated catalogue that looks like a small Chilean shop's, only bigger: accented names,
// brands, categories, padded and EAN-13 codes, stock in three branches, bulk products and variants.
import type { PosCatalog, PosProduct, VariantGroup } from '../../ui/selling/types';

const NOUNS = [
  'Polera',
  'Pantalón',
  'Zapatilla',
  'Café',
  'Té',
  'Azúcar',
  'Aceite',
  'Arroz',
  'Fideos',
  'Galletas',
  'Jabón',
  'Champú',
  'Cuaderno',
  'Lápiz',
  'Mochila',
  'Taza',
  'Vela',
  'Cargador',
  'Audífonos',
  'Queso',
  'Jamón',
  'Pan',
  'Leche',
  'Yogur',
  'Mantequilla',
  'Chocolate',
  'Bebida',
  'Jugo',
  'Agua',
  'Cerveza',
  'Vino',
  'Pisco',
  'Detergente',
  'Esponja',
  'Toalla',
  'Sábana',
  'Cojín',
  'Lámpara',
  'Ampolleta',
  'Pila',
];
const QUALIFIERS = [
  'algodón',
  'orgánico',
  'integral',
  'sin azúcar',
  'premium',
  'clásico',
  'extra',
  'familiar',
  'chico',
  'grande',
  'mediano',
  'azul',
  'rojo',
  'verde',
  'negro',
  'blanco',
  'manga corta',
  'de grano',
  'molido',
  'natural',
  'light',
  'recargable',
  'inalámbrico',
  'de lujo',
  'económico',
  'para niños',
  'térmico',
];
const BRANDS = [
  'Andes',
  'Colún',
  'Soprole',
  'Lucchetti',
  'Carozzi',
  'Nestlé',
  'Ñuñoa Textil',
  'Sur',
  'Pacífico',
  'Maipo',
];
const CATEGORIES = [
  'Almacén',
  'Bebidas',
  'Lácteos',
  'Ropa',
  'Calzado',
  'Librería',
  'Aseo',
  'Hogar',
  'Tecnología',
  'Botillería',
];

/** A small deterministic generator, so every run measures the same catalogue. */
function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function ean13(first12: string): string {
  let sum = 0;
  for (let i = 0; i < 12; i++) sum += Number(first12[i]) * (i % 2 === 0 ? 1 : 3);
  return `${first12}${(10 - (sum % 10)) % 10}`;
}

export function generateCatalog(size: number, seed = 42): PosCatalog {
  const next = random(seed);
  const pick = <T>(list: readonly T[]) => list[Math.floor(next() * list.length)];
  const products: PosProduct[] = [];
  const groups: VariantGroup[] = [];
  let id = 0;
  while (products.length < size) {
    const noun = pick(NOUNS);
    const name = `${noun} ${pick(QUALIFIERS)} ${pick(QUALIFIERS)}`;
    const brand = pick(BRANDS);
    const category = pick(CATEGORIES);
    const price = (Math.floor(next() * 300) + 5) * 100 - 10;
    const bulk = next() < 0.05;
    // One product in ten comes in sizes: a group of three to five members.
    const members = next() < 0.1 ? 3 + Math.floor(next() * 3) : 1;
    const groupId = members > 1 ? groups.length + 1 : null;
    if (groupId !== null) groups.push({ id: groupId, name, axis_label: 'Talla' });
    for (let m = 0; m < members && products.length < size; m++) {
      id += 1;
      const padded = String(id).padStart(8, '0');
      products.push({
        id,
        name: members > 1 ? `${name} ${['S', 'M', 'L', 'XL', 'XXL'][m]}` : name,
        sku: next() < 0.3 ? padded : `SKU-${id}`,
        barcode: next() < 0.8 ? ean13(`780${String(id).padStart(9, '0')}`) : null,
        brand,
        category,
        price,
        is_active: next() > 0.02,
        tracks_stock: next() > 0.05,
        sale_mode: bulk ? 'bulk' : 'unit',
        sale_unit: bulk ? 'kg' : null,
        stocks: [1, 2, 3].map((branch) => ({
          branch_id: branch,
          quantity: next() < 0.25 ? 0 : Math.floor(next() * 40),
          reserved_quantity: next() < 0.1 ? 1 : 0,
        })),
        image_url: null,
        variant_group_id: groupId,
        variant_value: groupId !== null ? ['S', 'M', 'L', 'XL', 'XXL'][m] : null,
      });
    }
  }
  return { products, archived: [], variant_groups: groups };
}

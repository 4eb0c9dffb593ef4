// What the side navigation, the settings navigation and the top bar offer, and to whom.
import type { Company, User } from '../api/auth';
import type { IconName } from './Icon';

export type Role = 'owner' | 'cashier';

export interface NavItem {
  label: string;
  path: string;
  icon: IconName;
  visible: (user: User | null, company: Company | null) => boolean;
}

const everybody = () => true;
const unlessSwitchedOff = (field: string) => (_user: User | null, company: Company | null) =>
  company?.[field] !== false;
const roles =
  (...allowed: Role[]) =>
  (user: User | null) =>
    user !== null && (allowed as string[]).includes(user.role);

export const NAV_ITEMS: readonly NavItem[] = [
  { label: 'Hoy', path: '/hoy', icon: 'home', visible: everybody },
  { label: 'Vender', path: '/vender', icon: 'cart', visible: everybody },
  { label: 'Caja', path: '/caja', icon: 'cash', visible: everybody },
  { label: 'Inventario', path: '/inventario', icon: 'box', visible: everybody },
  { label: 'Ventas', path: '/ventas', icon: 'receipt', visible: everybody },
  { label: 'Entregas', path: '/pendientes', icon: 'truck', visible: everybody },
  { label: 'Reponer', path: '/pedidos', icon: 'refill', visible: everybody },
  { label: 'Taller', path: '/taller', icon: 'wrench', visible: unlessSwitchedOff('workshop_enabled') },
  { label: 'Reservas', path: '/reservas', icon: 'calendar', visible: unlessSwitchedOff('reservations_enabled') },
  { label: 'Compras', path: '/compras', icon: 'bag', visible: roles('owner') },
  { label: 'Proveedores', path: '/proveedores', icon: 'factory', visible: roles('owner') },
  { label: 'Clientes', path: '/clientes', icon: 'users', visible: roles('owner', 'cashier') },
  { label: 'Reportes', path: '/reportes', icon: 'chart', visible: roles('owner') },
  { label: 'Salud del catálogo', path: '/catalogo/salud', icon: 'pulse', visible: roles('owner') },
  { label: 'Alertas de mercado', path: '/insumos', icon: 'bell', visible: roles('owner') },
];

export function visibleNavItems(user: User | null, company: Company | null): NavItem[] {
  return NAV_ITEMS.filter((item) => item.visible(user, company));
}

export interface SettingsGroup {
  label: string;
  items: ReadonlyArray<{ label: string; path: string }>;
}

export const SETTINGS_GROUPS: readonly SettingsGroup[] = [
  {
    label: 'Tu empresa',
    items: [
      { label: 'Empresa', path: '/configuracion/empresa' },
      { label: 'Módulos', path: '/configuracion/modulos' },
      { label: 'Usuarios', path: '/configuracion/usuarios' },
      { label: 'Seguridad', path: '/configuracion/seguridad' },
    ],
  },
  {
    label: 'Venta y POS',
    items: [
      { label: 'Cobro', path: '/configuracion/cobro' },
      { label: 'Caja', path: '/configuracion/caja' },
      { label: 'Impresión', path: '/configuracion/impresion' },
      { label: 'Comisiones', path: '/configuracion/comisiones' },
      { label: 'Márgenes', path: '/configuracion/margenes' },
      { label: 'Motor de ventas', path: '/configuracion/motor-ventas' },
    ],
  },
  {
    label: 'Documentos SII',
    items: [
      { label: 'Documentos', path: '/configuracion/documentos' },
      { label: 'Histórico SII', path: '/configuracion/historico' },
    ],
  },
  {
    label: 'Canales y clientes',
    items: [
      { label: 'Conectores', path: '/configuracion/conectores' },
      { label: 'Email', path: '/configuracion/email' },
      { label: 'Ficha de cliente', path: '/configuracion/clientes' },
    ],
  },
  { label: 'Inteligencia artificial', items: [{ label: 'Quelmora AI', path: '/configuracion/ia' }] },
];

const PAGE_TITLES: Readonly<Record<string, string>> = {
  '/hoy': 'Hoy',
  '/vender': 'Vender',
  '/caja': 'Caja',
  '/inventario': 'Inventario',
  '/inventario/importar': 'Importar',
  '/inventario/traspasos': 'Traspasos',
  '/ventas': 'Ventas',
  '/pendientes': 'Entregas',
  '/pedidos': 'Reponer',
  '/taller': 'Taller',
  '/reservas': 'Reservas',
  '/compras': 'Compras',
  '/proveedores': 'Proveedores',
  '/clientes': 'Clientes',
  '/reportes': 'Reportes',
  '/catalogo/salud': 'Salud del catálogo',
  '/insumos': 'Alertas de mercado',
  '/mi-espacio': 'Mi espacio',
  '/mi-perfil': 'Mi perfil',
  '/soporte': 'Soporte',
  '/configuracion': 'Configuración',
};

/** The top bar's title: only an exact path has one of its own. */
export function pageTitle(pathname: string): string {
  return Object.hasOwn(PAGE_TITLES, pathname) ? PAGE_TITLES[pathname] : 'Quelmora';
}

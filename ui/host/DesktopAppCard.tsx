import { isDesktopApp } from './bridge';
import { DOWNLOAD_PAGE_URL } from './config';
import './DesktopAppCard.css';

/** Invites browser users to install the desktop application; the desktop edition shows nothing. */
export function DesktopAppCard({ desktop = isDesktopApp }: { desktop?: boolean }) {
  if (desktop) return null;
  return (
    <section className="desktop-app-card" aria-labelledby="desktop-app-card-title">
      <h2 id="desktop-app-card-title" className="desktop-app-card__title">
        App de escritorio
      </h2>
      <p className="desktop-app-card__text">
        Instala Quelmora en el computador de la tienda para imprimir tickets y etiquetas con un click y cobrar con la
        máquina Transbank. En el navegador esas funciones no están disponibles.
      </p>
      <a className="desktop-app-card__link" href={DOWNLOAD_PAGE_URL} target="_blank" rel="noopener noreferrer">
        Descargar para Windows
      </a>
      <p className="desktop-app-card__note">Te lleva a la página de descarga con los pasos de instalación.</p>
    </section>
  );
}

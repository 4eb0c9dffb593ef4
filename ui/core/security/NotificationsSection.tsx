// Where push notifications on this device are set up. The checklist's "Ver notificaciones" leads
// here; turning them on arrives with the service worker's notifications.
export function NotificationsSection() {
  return (
    <section
      id="notificaciones"
      tabIndex={-1}
      className="security-section security-section--target"
      aria-labelledby="notificaciones-title"
    >
      <h4 id="notificaciones-title">Notificaciones en este dispositivo</h4>
      <p>Todavía no puedes activar los avisos desde esta página.</p>
    </section>
  );
}

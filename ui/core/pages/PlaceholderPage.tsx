import { Link } from 'react-router';
import { AuthLayout } from '../auth/AuthLayout';
import './pages.css';

const NOT_YET = 'Esta sección todavía no está disponible en esta versión de Quelmora.';

/**
 * A page whose screen is not part of this version yet: its title and a plain notice, nothing that
 * looks like it works. Pages outside the application's frame stand on their own card.
 */
export function PlaceholderPage({ title, standalone = false }: { title: string; standalone?: boolean }) {
  if (standalone) {
    return (
      <AuthLayout>
        <h1>{title}</h1>
        <p className="auth-lead">{NOT_YET}</p>
        <p className="auth-foot">
          <Link to="/">Ir a Quelmora</Link>
        </p>
      </AuthLayout>
    );
  }
  return (
    <section className="placeholder-page" data-testid="placeholder-page">
      <h1>{title}</h1>
      <p>{NOT_YET}</p>
    </section>
  );
}

import { Link } from 'react-router';
import { AuthLayout } from '../auth/AuthLayout';
import './pages.css';

/** "/partners": what the partner programme is, for anybody who follows a link to it. */
export function PartnersPage() {
  return (
    <AuthLayout wide>
      <h1>Programa de partners</h1>
      <p className="auth-lead">
        Contadores, técnicos y asesores que acompañan a tiendas pequeñas pueden recomendar Quelmora y ayudar a sus
        clientes a ponerla en marcha.
      </p>
      <section className="partners-section">
        <h2>Para quién es</h2>
        <ul>
          <li>Contadores que llevan la contabilidad y los documentos tributarios de comercios.</li>
          <li>Técnicos que instalan computadores, impresoras de boletas y lectores de códigos en tiendas.</li>
          <li>Asesores de negocios que ayudan a ordenar el inventario y la caja de un local.</li>
        </ul>
      </section>
      <section className="partners-section">
        <h2>Cómo funciona</h2>
        <p>
          Tu cliente crea su empresa en Quelmora y te da acceso con un usuario propio. Desde ahí lo ayudas a cargar sus
          productos, configurar sus boletas electrónicas y dejar lista su caja, y el cliente sigue siendo dueño de sus
          datos en todo momento.
        </p>
      </section>
      <p className="auth-foot">
        <Link to="/registro">Crear una empresa</Link> · <Link to="/login">Entrar a Quelmora</Link>
      </p>
    </AuthLayout>
  );
}

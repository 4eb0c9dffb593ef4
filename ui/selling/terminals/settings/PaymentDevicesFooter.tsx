// What "POS Integrado" means, for an owner deciding between the cards.
export function PaymentDevicesFooter() {
  return (
    <footer className="paydev-footer">
      <h3>¿Qué es POS Integrado?</h3>
      <p>
        Con la integración, cuando la cajera aprieta cobrar, el monto llega solo a la máquina y el resultado vuelve a
        Quelmora sin teclear nada: no hay montos mal escritos ni pagos que confirmar a mano. Sin una máquina conectada,
        o con la opción Manual, se cobra como siempre: se tipea el monto en la maquinita y se confirma el pago en
        Quelmora.
      </p>
    </footer>
  );
}

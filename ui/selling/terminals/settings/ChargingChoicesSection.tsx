// "Cómo se cobra con tarjeta": the cards, one of them marked. Buttons rather than radio buttons, so
// that moving through them with the keyboard never changes the choice by itself.
import { CHARGING_CHOICES, type ChoiceId } from './choices';
import { type Notice, NoticeLine } from './parts';

export function ChargingChoicesSection({
  chosen,
  saving,
  notice,
  onChoose,
}: {
  chosen: ChoiceId;
  saving: boolean;
  notice: Notice;
  onChoose: (id: ChoiceId) => void;
}) {
  return (
    <section className="paydev-section" aria-labelledby="paydev-choice-title">
      <h3 id="paydev-choice-title">Cómo se cobra con tarjeta</h3>
      <p className="paydev-muted">
        Esto decide quién opera la máquina en el momento del cobro. No afecta el cuadre del cierre, que funciona en los
        dos modos.
      </p>
      <ul className="paydev-cards">
        {CHARGING_CHOICES.map((choice) => {
          const marked = choice.id === chosen;
          const disabled = saving || !choice.available;
          const aboutId = `paydev-card-${choice.id}-about`;
          const classes = ['paydev-card', marked && 'paydev-card--chosen', disabled && 'paydev-card--disabled'];
          return (
            // The whole card answers a click; the button alone is named by the card's name.
            <li key={choice.id} className={classes.filter(Boolean).join(' ')}>
              <span className="paydev-card__head">
                <button
                  type="button"
                  className="paydev-card__pick"
                  aria-pressed={marked}
                  aria-describedby={aboutId}
                  disabled={disabled}
                  onClick={() => onChoose(choice.id)}
                >
                  {choice.name}
                </button>
                {choice.badge && <span className="paydev-badge">{choice.badge}</span>}
              </span>
              <span id={aboutId} className="paydev-card__about">
                <span>{choice.description}</span>
                {choice.note && <span className="paydev-card__note">{choice.note}</span>}
              </span>
            </li>
          );
        })}
      </ul>
      <NoticeLine notice={notice} />
    </section>
  );
}

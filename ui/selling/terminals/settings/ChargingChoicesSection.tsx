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
          const nameId = `paydev-card-${choice.id}`;
          const aboutId = `paydev-card-${choice.id}-about`;
          return (
            <li key={choice.id}>
              <button
                type="button"
                className={marked ? 'paydev-card paydev-card--chosen' : 'paydev-card'}
                aria-pressed={marked}
                aria-labelledby={nameId}
                aria-describedby={aboutId}
                disabled={saving || !choice.available}
                onClick={() => onChoose(choice.id)}
              >
                <span className="paydev-card__head">
                  <span id={nameId} className="paydev-card__name">
                    {choice.name}
                  </span>
                  {choice.badge && <span className="paydev-badge">{choice.badge}</span>}
                </span>
                <span id={aboutId} className="paydev-card__about">
                  <span>{choice.description}</span>
                  {choice.note && <span className="paydev-card__note">{choice.note}</span>}
                </span>
              </button>
            </li>
          );
        })}
      </ul>
      <NoticeLine notice={notice} />
    </section>
  );
}

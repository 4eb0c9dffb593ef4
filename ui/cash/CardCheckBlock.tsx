// The card half of the close: the terminal's totals against the day's card sales, or the total of
// the terminal's paper when the terminal could not be asked.

import { PesoInput } from '../core/PesoInput';
import type { TerminalReport } from './api';
import {
  availableCheckTexts,
  CARD_CHECK_POSTPONED,
  type CardCheckResult,
  paperTotalText,
  unavailableCheckText,
} from './cardCheck';

export interface CardCheckBlockProps {
  loading: boolean;
  report: TerminalReport | null;
  result: CardCheckResult;
  cardSales: number;
  paperTotal: number | null;
  onPaperTotal: (value: number | null) => void;
  postponed: boolean;
  onPostpone: () => void;
}

export function CardCheckBlock({
  loading,
  report,
  result,
  cardSales,
  paperTotal,
  onPaperTotal,
  postponed,
  onPostpone,
}: CardCheckBlockProps) {
  if (loading) {
    return (
      <div className="cash-card-check" role="status">
        Comprobando la tarjeta con la máquina…
      </div>
    );
  }
  if (report?.available) {
    const [first, ...rest] = availableCheckTexts(result, report);
    return (
      <div className={`cash-card-check cash-card-check--${result.check}`}>
        <p>
          <strong>{first}</strong>
        </p>
        {rest.map((text) => (
          <p key={text}>{text}</p>
        ))}
      </div>
    );
  }
  if (postponed) {
    return (
      <div className="cash-card-check">
        <p>{CARD_CHECK_POSTPONED}</p>
      </div>
    );
  }
  const reason = report && !report.available ? report.reason_code : null;
  return (
    <div className="cash-card-check">
      <p>{unavailableCheckText(reason)}</p>
      <PesoInput label="Total del papel de la máquina" value={paperTotal} onChange={onPaperTotal} />
      {paperTotal !== null && <p className="cash-muted">{paperTotalText(paperTotal, cardSales).trim()}</p>}
      <button type="button" className="cash-button cash-button--link" onClick={onPostpone}>
        No lo tengo ahora
      </button>
    </div>
  );
}

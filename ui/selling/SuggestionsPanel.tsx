import { useState } from 'react';
import type { SuggestionSection } from './api';
import { priceLabel } from './catalog/labels';
import { SectionIcon } from './icons';
import type { PosProduct } from './types';

export function SuggestionsPanel({
  sections,
  onAdd,
}: {
  sections: SuggestionSection[];
  onAdd: (product: PosProduct) => void;
}) {
  const [expanded, setExpanded] = useState(true);
  const [seenCount, setSeenCount] = useState(sections.length);
  if (seenCount !== sections.length) {
    // New suggestions open the panel again, even if the seller had closed it.
    setSeenCount(sections.length);
    if (sections.length > 0) setExpanded(true);
  }
  if (sections.length === 0) return null;
  return (
    <section className="sales-suggestions" aria-label="Sugerencias para esta venta">
      <button
        type="button"
        className="sales-suggestions__head"
        aria-expanded={expanded}
        onClick={() => setExpanded((open) => !open)}
      >
        Sugerencias para esta venta
      </button>
      {expanded &&
        sections.map((section) => (
          <div key={section.key} className="sales-suggestions__section">
            <h3>
              <SectionIcon sectionKey={section.key} /> {section.label}
            </h3>
            <div className="sales-suggestions__products">
              {section.products.map((product) => (
                <button key={product.id} type="button" onClick={() => onAdd(product)}>
                  <span>{product.name}</span> <span>{priceLabel(product)}</span>
                </button>
              ))}
            </div>
          </div>
        ))}
    </section>
  );
}

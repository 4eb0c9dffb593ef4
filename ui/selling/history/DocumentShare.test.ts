import { describe, expect, it } from 'vitest';
import { whatsappNumber } from './DocumentShare';

describe('the WhatsApp number of a document', () => {
  it.each([
    ['987654321', '56987654321'],
    ['56987654321', '56987654321'],
    ['5491123456789', '5491123456789'],
  ])('%s is sent as %s', (digits, sent) => {
    expect(whatsappNumber(digits)).toBe(sent);
  });
});

import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { PesoInput } from './PesoInput';

function Amount({ initial = null, onValue }: { initial?: number | null; onValue?: (value: number | null) => void }) {
  const [value, setValue] = useState<number | null>(initial);
  return (
    <>
      <PesoInput
        label="Monto"
        value={value}
        onChange={(next) => {
          setValue(next);
          onValue?.(next);
        }}
      />
      <button type="button" onClick={() => setValue(null)}>
        Limpiar
      </button>
      <button type="button" onClick={() => setValue(45000)}>
        Total
      </button>
    </>
  );
}

function setup(initial: number | null = null) {
  const onValue = vi.fn();
  const user = userEvent.setup();
  render(<Amount initial={initial} onValue={onValue} />);
  const input = screen.getByLabelText('Monto') as HTMLInputElement;
  return { user, input, onValue };
}

async function placeCaret(input: HTMLInputElement, position: number) {
  input.focus();
  input.setSelectionRange(position, position);
}

describe('PesoInput', () => {
  it('is a labelled numeric field', () => {
    const { input } = setup();
    expect(input).toHaveAttribute('inputmode', 'numeric');
    expect(input).toHaveValue('');
  });

  it.each([
    ['12990', '12.990', 12990],
    ['1234567', '1.234.567', 1234567],
    ['999', '999', 999],
    ['0', '0', 0],
    ['007', '7', 7],
    ['12a9$9.0', '12.990', 12990],
    ['-1500', '1.500', 1500],
  ])('typing %j shows %j and reports %s', async (typed, shown, value) => {
    const { user, input, onValue } = setup();
    await user.type(input, typed);
    expect(input).toHaveValue(shown);
    expect(onValue).toHaveBeenLastCalledWith(value);
  });

  it('reports null when the field is emptied', async () => {
    const { user, input, onValue } = setup(1500);
    expect(input).toHaveValue('1.500');
    await user.clear(input);
    expect(input).toHaveValue('');
    expect(onValue).toHaveBeenLastCalledWith(null);
  });

  it('does not report a keystroke that changes nothing', async () => {
    const { user, input, onValue } = setup(1500);
    await placeCaret(input, 5);
    await user.keyboard('x');
    expect(input).toHaveValue('1.500');
    expect(onValue).not.toHaveBeenCalled();
  });

  it.each([
    // start, caret, keys, shown, caret after
    [1299, 1, '0', '10.299', 2],
    [10299, 2, '5', '105.299', 3],
    [12990, 3, '{Backspace}', '1.990', 1],
    [12990, 2, '{Delete}', '1.290', 3],
    [12990, 6, '{Backspace}', '1.299', 5],
    [1000, 1, '{Backspace}', '0', 0],
    [1234, 0, '9', '91.234', 1],
  ])('from %s with the caret at %s, %s gives %j with the caret at %s', async (start, caret, keys, shown, after) => {
    const { user, input } = setup(start);
    await placeCaret(input, caret);
    await user.keyboard(keys);
    expect(input).toHaveValue(shown);
    expect(input.selectionStart).toBe(after);
    expect(input.selectionEnd).toBe(after);
  });

  it.each([
    ['$12.990', '12.990', 12990],
    ['12990', '12.990', 12990],
    [' $ 1.234.567 ', '1.234.567', 1234567],
    ['$12.990,50', '12.991', 12991],
    ['Total: 4.500', '4.500', 4500],
  ])('pasting %j into the empty field shows %j', async (pasted, shown, value) => {
    const { user, input, onValue } = setup();
    input.focus();
    await user.paste(pasted);
    expect(input).toHaveValue(shown);
    expect(onValue).toHaveBeenLastCalledWith(value);
  });

  it('pasting over a selection replaces only the selected digits', async () => {
    const { user, input, onValue } = setup(12990);
    input.focus();
    input.setSelectionRange(0, 2);
    await user.paste('$5');
    expect(input).toHaveValue('5.990');
    expect(onValue).toHaveBeenLastCalledWith(5990);
  });

  it('refuses digits beyond its length and keeps what was typed', async () => {
    const onValue = vi.fn();
    const user = userEvent.setup();
    render(<PesoInput label="Monto" value={123456} onChange={onValue} maxDigits={6} />);
    const input = screen.getByLabelText('Monto') as HTMLInputElement;
    await placeCaret(input, 7);
    await user.keyboard('7');
    expect(input).toHaveValue('123.456');
    expect(onValue).not.toHaveBeenCalled();
  });

  it('follows amounts set from outside', async () => {
    const { user, input } = setup(1500);
    await user.click(screen.getByRole('button', { name: 'Total' }));
    expect(input).toHaveValue('45.000');
    await user.click(screen.getByRole('button', { name: 'Limpiar' }));
    expect(input).toHaveValue('');
  });

  it('keeps a hidden label for assistive technology', () => {
    render(<PesoInput label="Efectivo recibido" hideLabel value={2000} onChange={() => {}} />);
    expect(screen.getByLabelText('Efectivo recibido')).toHaveValue('2.000');
  });
});

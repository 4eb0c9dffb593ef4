import { describe, expect, it } from 'vitest';
import {
  adjustFloor,
  adjustHeader,
  adjustStatus,
  adjustToast,
  readAdjustment,
  repeatDelay,
  steppedText,
} from './adjustPopover';
import { AMBIGUOUS_UNITS } from './stockQuantity';

describe('the adjustment popover', () => {
  it('never takes what is reserved: with 3 of which 2 reserved, typing -5 applies -1', () => {
    const floor = adjustFloor(3, 2);
    const reading = readAdjustment('-5', 'unit', floor);
    expect(reading.delta).toBe(-1);
    const status = adjustStatus(3, 2, reading, 'unit');
    expect(status.text).toBe('Queda en 0 · 2 reservado');
    expect(status.warning).toBe('No puedes descontar lo reservado (2 en un pedido pendiente).');
    expect(adjustHeader(3, 2, 'unit')).toBe('Disponible: 1 · 2 reservado');
  });

  it('with nothing reserved and 0 units the floor is 0, so "−" does nothing', () => {
    const floor = adjustFloor(0, 0);
    expect(floor).toBe(0);
    expect(readAdjustment(steppedText(0, -1, 'unit'), 'unit', floor).delta).toBe(0);
    expect(adjustStatus(0, 0, readAdjustment('', 'unit', floor), 'unit').text).toBe('Escribe o usa + / −');
  });

  it('reads signs, empty fields and bulk amounts, and refuses "1.000" for units', () => {
    expect(readAdjustment('+5', 'unit', -10).delta).toBe(5);
    expect(readAdjustment('\u22123', 'unit', -10).delta).toBe(-3);
    expect(readAdjustment('-', 'unit', -10).delta).toBe(0);
    expect(readAdjustment('abc', 'unit', -10)).toEqual({ typed: 0, delta: 0, problem: null });
    expect(readAdjustment('1.000', 'unit', -10)).toEqual({ typed: 0, delta: 0, problem: AMBIGUOUS_UNITS });
    expect(readAdjustment('0,25', 'bulk', -1000).delta).toBe(250);
  });

  it('steps with a plus sign or the minus sign', () => {
    expect(steppedText(0, 1, 'unit')).toBe('+1');
    expect(steppedText(-1, -1, 'unit')).toBe('\u22122');
    expect(steppedText(1, -1, 'unit')).toBe('');
    expect(steppedText(500, 1, 'bulk')).toBe('+1,5');
  });

  it('repeats faster while held, never faster than every 45 ms', () => {
    const delays = Array.from({ length: 14 }, (_, step) => repeatDelay(step));
    expect(delays.slice(0, 4)).toEqual([350, 220, 200, 180]);
    expect(Math.min(...delays)).toBe(45);
  });

  it('tells what was applied where', () => {
    expect(adjustToast(5, 'unit', 'Casa Matriz')).toBe('+5 en Casa Matriz');
    expect(adjustToast(-3, 'unit', 'Bodega')).toBe('-3 en Bodega');
    expect(adjustToast(1500, 'bulk', 'Bodega')).toBe('+1,50 en Bodega');
  });
});

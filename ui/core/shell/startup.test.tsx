import { fireEvent, render, screen } from '@testing-library/react';
import { beforeAll, describe, expect, it } from 'vitest';
import { chooseCardTerminalProvider } from './cardTerminalChoice';
import { pageTitle } from './navigation';
import { installWheelRule } from './wheelRule';

describe('the mouse wheel over a number field', () => {
  beforeAll(() => {
    installWheelRule();
  });

  function fields() {
    render(
      <form>
        <input type="number" aria-label="Cantidad" defaultValue="3" />
        <input type="text" aria-label="Nombre" />
        <input type="number" aria-label="Precio" />
      </form>,
    );
    return {
      quantity: screen.getByLabelText('Cantidad'),
      name: screen.getByLabelText('Nombre'),
      price: screen.getByLabelText('Precio'),
    };
  }

  it('takes the focus away from the focused number field it turns over', () => {
    const { quantity } = fields();
    quantity.focus();
    fireEvent.wheel(quantity, { deltaY: 100 });
    expect(quantity).not.toHaveFocus();
    expect(quantity).toHaveValue(3);
  });

  it('leaves other fields, and a focused number field the wheel is not over, alone', () => {
    const { quantity, name, price } = fields();
    name.focus();
    fireEvent.wheel(name, { deltaY: 100 });
    expect(name).toHaveFocus();

    quantity.focus();
    fireEvent.wheel(price, { deltaY: 100 });
    expect(quantity).toHaveFocus();
  });

  it('holds even when a screen stops the event on its way', () => {
    const { quantity } = fields();
    quantity.addEventListener('wheel', (event) => event.stopPropagation());
    quantity.focus();
    fireEvent.wheel(quantity, { deltaY: -100 });
    expect(quantity).not.toHaveFocus();
  });

  it('is installed once', () => {
    expect(installWheelRule()).toBe(false);
  });
});

describe('the card terminal of the company', () => {
  it.each([
    [{ pos_provider: 'mercado_pago_point' }, 'mercado_pago_point'],
    [{ pos_provider: 'tuu', transbank_pos_enabled: true }, 'tuu'],
    [{ pos_provider: 'transbank_c2c' }, 'transbank_c2c'],
    [{ pos_provider: 'transbank' }, 'transbank'],
    [{ pos_provider: null, transbank_pos_enabled: true }, 'transbank'],
    [{ pos_provider: 'getnet', transbank_pos_enabled: true }, 'transbank'],
    [{ pos_provider: 'getnet' }, null],
    [{ pos_provider: 'mock' }, null],
    [{ transbank_pos_enabled: 'true' }, null],
    [{}, null],
  ])('%o → %s', (settings, provider) => {
    expect(chooseCardTerminalProvider(settings)).toBe(provider);
  });

  it('none without a company', () => {
    expect(chooseCardTerminalProvider(null)).toBeNull();
  });
});

describe('page titles', () => {
  it.each([
    ['/inventario', 'Inventario'],
    ['/inventario/traspasos', 'Traspasos'],
    ['/configuracion', 'Configuración'],
    ['/configuracion/empresa', 'Quelmora'],
    ['/hoy/', 'Quelmora'],
    ['/constructor', 'Quelmora'],
    ['/toString', 'Quelmora'],
  ])('%s → %s', (path, title) => {
    expect(pageTitle(path)).toBe(title);
  });
});

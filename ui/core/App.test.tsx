import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { App } from './App';

describe('App', () => {
  it.each(['/', '/vender'])('renders the app frame at %s', (path) => {
    window.history.pushState({}, '', path);
    render(<App />);
    expect(screen.getByTestId('app-root')).toHaveTextContent('Quelmora');
  });
});

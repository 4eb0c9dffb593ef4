import { BrowserRouter, Route, Routes } from 'react-router';

// The real screens arrive with the shell; until then every route shows the app's frame.
function Placeholder() {
  return (
    <main className="app-frame" data-testid="app-root">
      <h1>Quelmora</h1>
      <p>Vende, cobra, controla stock y emite boletas desde un solo lugar.</p>
    </main>
  );
}

export function App() {
  return (
    <BrowserRouter>
      <Routes>
        <Route path="*" element={<Placeholder />} />
      </Routes>
    </BrowserRouter>
  );
}

// The {error} part of the page's failure messages: the service's ready message, or the text of
// whatever else went wrong.
export function failureText(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === 'string' && error) return error;
  return 'error desconocido';
}

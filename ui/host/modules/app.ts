// Loaded on demand: questions about the running application.
import { invoke } from './command';

export function getVersion(): Promise<string> {
  return invoke<string>('app_version', {});
}

// What a section of the payment-device page may ask of the page around it.
import type { CloudProviderId } from '../api';
import type { ChoiceId } from './choices';

export interface PageActions {
  /** The charging card marked now. */
  chosen: ChoiceId;
  /** A section stored a provider on this device (or none): the card follows. */
  deviceChose: (id: ChoiceId) => void;
  /** Keeps a provider's section on screen after its card stops being the chosen one. */
  keepShown: (id: CloudProviderId) => void;
  /** An account or an assignment changed: the machine list is read again. */
  statusChanged: () => void;
  /** "Activo ahora" asks the provider again. */
  refreshActive: () => void;
  /** Reads the session's company record again. */
  refreshCompany: () => Promise<void>;
}

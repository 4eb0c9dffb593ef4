// The owner's approval page, loaded the first time it opens (usually on the owner's phone).
export { AuthorizePage } from './AuthorizePage';

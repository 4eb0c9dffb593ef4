// The security settings, loaded the first time they open.
export { SecurityPage } from './SecurityPage';

// The security settings and the fingerprint review, loaded the first time one of them opens.
export { FingerprintReviewPage } from './FingerprintReviewPage';
export { SecurityPage } from './SecurityPage';

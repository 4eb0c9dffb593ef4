// The account pages outside selling (the company's first set-up, the profile, the partners' page),
// loaded together the first time one of them opens.
export { OnboardingPage } from './OnboardingPage';
export { PartnersPage } from './PartnersPage';
export { ProfilePage } from './ProfilePage';

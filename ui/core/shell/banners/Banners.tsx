import { LockSuggestionBanner } from './LockSuggestionBanner';
import { PhotoRequestBanner } from './PhotoRequestBanner';
import { SupportBanner } from './SupportBanner';
import { UpdateBannerSlot } from './UpdateBannerSlot';

/** The notices above every page, most urgent first; each shows only while it applies. */
export function Banners() {
  return (
    <div className="shell-banners">
      <SupportBanner />
      <UpdateBannerSlot />
      <LockSuggestionBanner />
      <PhotoRequestBanner />
    </div>
  );
}

// The printing actions of the post-sale panel (ticket buttons, automatic print). Checkout mounts
// whatever is set here; with nothing set the panel offers no ticket buttons.
import type { ComponentType } from 'react';
import { SaleTicketPrinting } from '../../printing/SaleTicketPrinting';
import type { PostSalePrintingContext } from './PostSalePanel';

export const PostSalePrinting: ComponentType<PostSalePrintingContext> | undefined = SaleTicketPrinting;

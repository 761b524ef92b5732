// Light shadows blurred by 4 px: WebKit's software painter blurs a radius of
// 3 px or less by a full convolution over the shadow's area, which took most
// of the first paint of a screen of cards and buttons; from 4 px it takes a
// fast path. Each class is written out whole so that the style sheet has it.

/** A card's light shadow. */
export const CARD_SHADOW = "shadow-[0_1px_4px_rgb(0_0_0/0.1)]";

/** A button's or badge's small shadow. */
export const SMALL_SHADOW = "shadow-[0_1px_4px_-1px_rgb(0_0_0/0.1)]";

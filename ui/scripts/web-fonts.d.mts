export const MANROPE_DIR: string;
export const WEB_FONT_CHARACTERS: string[];
export function keptInWebFonts(codePoint: number): boolean;
export function fontFilesOf(css: string): string[];
export function makeWebFont(sourceDir: string, target: string): Promise<void>;

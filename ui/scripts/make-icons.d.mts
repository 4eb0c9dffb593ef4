export interface Picture {
  width: number;
  height: number;
  /** RGBA, row by row. */
  pixels: Uint8Array;
}

export interface IconFile {
  name: string;
  kind: 'png' | 'ico';
  images: Picture[];
}

export function drawAll(): IconFile[];
export function decodePng(file: Buffer): Picture;
export function decodeIco(file: Buffer): Picture[];

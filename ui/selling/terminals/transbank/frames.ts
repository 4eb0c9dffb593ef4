// The bytes on the wire to the USB terminal: a message travels as STX, its text, ETX and one check
// byte (the XOR of everything after STX up to and including ETX); either side answers a message with
// a single ACK, or NAK when the check byte does not match. A serial read can split or join messages
// anywhere, so incoming bytes are gathered until a whole one is there.

export const STX = 0x02;
export const ETX = 0x03;
export const ACK = 0x06;
export const NAK = 0x15;

/** The check byte of a message: `body` is everything after STX, ETX included. */
export function lrc(body: Uint8Array): number {
  let check = 0;
  for (const byte of body) check ^= byte;
  return check;
}

/** The terminal speaks plain ASCII; anything else would change the check byte's meaning. */
function asciiBytes(text: string): Uint8Array {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code < 0x20 || code > 0x7e) throw new RangeError(`not printable ASCII at ${i}: ${JSON.stringify(text)}`);
    bytes[i] = code;
  }
  return bytes;
}

export function encodeFrame(text: string): Uint8Array {
  const body = asciiBytes(text);
  const frame = new Uint8Array(body.length + 3);
  frame[0] = STX;
  frame.set(body, 1);
  frame[body.length + 1] = ETX;
  frame[body.length + 2] = lrc(frame.subarray(1, body.length + 2));
  return frame;
}

export type WireEvent = { kind: 'ack' } | { kind: 'nak' } | { kind: 'frame'; text: string; intact: boolean };

/**
 * Turns the incoming byte stream into events. Between messages only ACK and NAK mean something;
 * stray bytes there are line noise and are skipped.
 */
export class FrameReader {
  private body: number[] | null = null;
  private awaitingCheck = false;

  push(chunk: Uint8Array): WireEvent[] {
    const events: WireEvent[] = [];
    for (const byte of chunk) {
      if (this.awaitingCheck && this.body) {
        const body = Uint8Array.from(this.body);
        const text = String.fromCharCode(...body.subarray(0, body.length - 1));
        events.push({ kind: 'frame', text, intact: lrc(body) === byte });
        this.body = null;
        this.awaitingCheck = false;
      } else if (this.body) {
        // A new STX inside a message means the rest of the old one was lost: start again.
        if (byte === STX) this.body = [];
        else {
          this.body.push(byte);
          if (byte === ETX) this.awaitingCheck = true;
        }
      } else if (byte === STX) {
        this.body = [];
      } else if (byte === ACK) {
        events.push({ kind: 'ack' });
      } else if (byte === NAK) {
        events.push({ kind: 'nak' });
      }
    }
    return events;
  }

  reset(): void {
    this.body = null;
    this.awaitingCheck = false;
  }
}

import { describe, expect, it } from 'vitest';
import { encodeFrame, FrameReader, lrc, type WireEvent } from './frames';

const bytes = (text: string) => [...text].map((c) => c.charCodeAt(0));

describe('a message on the wire', () => {
  it.each([
    // check bytes worked out by hand: the XOR of the text's bytes and ETX
    ['0100', 0x02],
    ['0300', 0x00],
    ['0700||', 0x04],
    ['0200|15990|4711|||1', 0x7b],
  ])('%s travels as STX, the text, ETX and %i', (text, check) => {
    expect([...encodeFrame(text)]).toEqual([0x02, ...bytes(text), 0x03, check]);
    expect(lrc(Uint8Array.from([...bytes(text), 0x03]))).toBe(check);
  });

  it('refuses what is not printable ASCII, which would not reach the terminal as written', () => {
    expect(() => encodeFrame('0200|1000|ñ|||1')).toThrow(RangeError);
    expect(() => encodeFrame('0200\n')).toThrow(RangeError);
  });
});

describe('reading the terminal', () => {
  const good = [...encodeFrame('0210|00|1')];
  const damaged = [...good.slice(0, -1), good[good.length - 1] ^ 1];

  it.each<[string, number[][], WireEvent[]]>([
    ['a whole message in one read', [good], [{ kind: 'frame', text: '0210|00|1', intact: true }]],
    ['a message one byte per read', good.map((b) => [b]), [{ kind: 'frame', text: '0210|00|1', intact: true }]],
    [
      'an acknowledgement and a message in the same read',
      [[0x06, ...good]],
      [{ kind: 'ack' }, { kind: 'frame', text: '0210|00|1', intact: true }],
    ],
    ['a wrong check byte', [damaged], [{ kind: 'frame', text: '0210|00|1', intact: false }]],
    ['noise between messages, then a refusal', [[0x41, 0x00, 0x15]], [{ kind: 'nak' }]],
    [
      'a message cut short by the start of another',
      [[0x02, 0x30, 0x39], good],
      [{ kind: 'frame', text: '0210|00|1', intact: true }],
    ],
    ['a check byte that equals STX', [[...encodeFrame('0100')]], [{ kind: 'frame', text: '0100', intact: true }]],
    ['a check byte that equals ETX', [[...encodeFrame('0101')]], [{ kind: 'frame', text: '0101', intact: true }]],
  ])('%s', (_name, reads, expected) => {
    const reader = new FrameReader();
    expect(reads.flatMap((read) => reader.push(Uint8Array.from(read)))).toEqual(expected);
  });
});

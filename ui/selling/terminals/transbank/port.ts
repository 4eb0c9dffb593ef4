// The serial port as the terminal layer needs it: open, read, write, close. The browser's Web Serial
// port is one backend; the tests put a simulated terminal behind the same four calls.

export interface TerminalPort {
  open(baudRate: number): Promise<void>;
  /** The next bytes that arrived; null once the port is closed. */
  read(): Promise<Uint8Array | null>;
  write(bytes: Uint8Array): Promise<void>;
  close(): Promise<void>;
}

/** Where ports come from: the browser's chooser, and the ports it already let this page use. */
export interface PortSource {
  /** Asks the person to pick a port; must run from a click. */
  requestPort(): Promise<TerminalPort>;
  grantedPorts(): Promise<TerminalPort[]>;
}

// The part of Web Serial used here, declared by us: the DOM library of TypeScript does not carry it.
export interface WebSerialPort {
  open(options: { baudRate: number }): Promise<void>;
  close(): Promise<void>;
  readonly readable: ReadableStream<Uint8Array> | null;
  readonly writable: WritableStream<Uint8Array> | null;
}

export interface WebSerial {
  requestPort(options?: unknown): Promise<WebSerialPort>;
  getPorts(): Promise<WebSerialPort[]>;
}

export function webSerial(): WebSerial | null {
  if (typeof navigator === 'undefined') return null;
  const serial = (navigator as Navigator & { serial?: WebSerial }).serial;
  return serial && typeof serial.requestPort === 'function' ? serial : null;
}

/** A Web Serial port behind the four calls. The reader is held for as long as the port is open. */
export function fromWebSerialPort(port: WebSerialPort): TerminalPort {
  let reader: ReadableStreamDefaultReader<Uint8Array> | null = null;
  let closing = false;

  return {
    async open(baudRate) {
      closing = false;
      await port.open({ baudRate });
      reader = port.readable?.getReader() ?? null;
    },
    async read() {
      if (!reader) return null;
      try {
        const { value, done } = await reader.read();
        if (done || !value) return null;
        return value;
      } catch (error) {
        if (closing) return null;
        throw error;
      }
    },
    async write(bytes) {
      const writable = port.writable;
      if (!writable) throw new Error('el puerto no está abierto');
      const writer = writable.getWriter();
      try {
        await writer.write(bytes);
      } finally {
        writer.releaseLock();
      }
    },
    async close() {
      closing = true;
      const held = reader;
      reader = null;
      if (held) {
        // A pending read must end before the port lets go of its stream.
        await held.cancel().catch(() => undefined);
        held.releaseLock();
      }
      await port.close();
    },
  };
}

export function webSerialSource(serial: WebSerial): PortSource {
  return {
    async requestPort() {
      return fromWebSerialPort(await serial.requestPort());
    },
    async grantedPorts() {
      return (await serial.getPorts()).map(fromWebSerialPort);
    },
  };
}

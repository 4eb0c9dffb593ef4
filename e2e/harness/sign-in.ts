import type { BrowserContext, CDPSession, Page } from 'playwright-core';

/** Fills the password form of the sign-in page that `page` shows and submits it. */
export async function submitPasswordForm(page: Page, email: string, password: string): Promise<void> {
  await page.getByLabel('Correo').fill(email);
  await page.getByLabel('Contraseña').fill(password);
  await page.getByRole('button', { name: 'Entrar', exact: true }).click();
}

/** Opens the sign-in page at `origin` and signs in with the password; resolves on "/hoy". */
export async function signInWithPassword(page: Page, origin: string, email: string, password: string): Promise<void> {
  await page.goto(`${origin}/login`);
  const otherAccount = page.getByRole('button', { name: 'Entrar con otra cuenta' });
  if (await otherAccount.isVisible()) await otherAccount.click();
  await submitPasswordForm(page, email, password);
  await page.waitForURL('**/hoy');
}

export function storedToken(page: Page): Promise<string | null> {
  return page.evaluate(() => window.localStorage.getItem('quelmora.token'));
}

/**
 * A platform authenticator with a fingerprint reader, through Chromium's DevTools protocol: it
 * answers every ceremony of the page as a user who touches the sensor would.
 */
export async function addVirtualAuthenticator(
  context: BrowserContext,
  page: Page,
): Promise<{ cdp: CDPSession; authenticatorId: string }> {
  const cdp = await context.newCDPSession(page);
  await cdp.send('WebAuthn.enable', { enableUI: false });
  const { authenticatorId } = await cdp.send('WebAuthn.addVirtualAuthenticator', {
    options: {
      protocol: 'ctap2',
      transport: 'internal',
      hasResidentKey: true,
      hasUserVerification: true,
      isUserVerified: true,
      automaticPresenceSimulation: true,
    },
  });
  return { cdp, authenticatorId };
}

/**
 * Registers a fingerprint for the signed-in user of `page` through the service's registration
 * operations, the way the security settings do; answers the service's credential id.
 */
export async function registerFingerprint(page: Page, deviceName: string): Promise<number> {
  return page.evaluate(async (name) => {
    const token = window.localStorage.getItem('quelmora.token');
    const post = async (path: string, body: unknown) => {
      const response = await fetch(`/api${path}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
        body: JSON.stringify(body),
      });
      const answer = await response.json();
      if (!response.ok) throw new Error(`${path}: ${response.status} ${JSON.stringify(answer)}`);
      return answer;
    };
    const { ceremony_id, ...options } = await post('/webauthn/register/options', { resident_key: 'preferred' });
    const publicKey = PublicKeyCredential.parseCreationOptionsFromJSON(options);
    const credential = (await navigator.credentials.create({ publicKey })) as PublicKeyCredential;
    const answer = await post('/webauthn/register/verify', {
      credential: credential.toJSON(),
      device_name: name,
      ceremony_id,
    });
    return answer.credential_id as number;
  }, deviceName);
}

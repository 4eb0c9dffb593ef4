// "/configuracion/cobro": which terminal each branch has (what the cash close can ask) and who
// drives the terminal at the counter. The two are independent: an account connected here serves
// the close even while the counter charges by hand.
import { useCallback, useEffect, useRef, useState } from 'react';
import { updateMyCompany } from '../../../core/api/companies';
import { useSession } from '../../../core/session';
import { type CloudProviderId, listPosMachines } from '../api';
import { readStoredProviderId } from '../registry';
import { ActiveProviderSection } from './ActiveProviderSection';
import { ChargingChoicesSection } from './ChargingChoicesSection';
import { type ChoiceId, companyChangesFor, providerForChoice, startingChoice } from './choices';
import { activateOnThisDevice } from './deviceChoice';
import { failureText } from './failureText';
import { MachinesSection, type MachinesState } from './MachinesSection';
import { MercadoPagoSection } from './MercadoPagoSection';
import { PaymentDevicesFooter } from './PaymentDevicesFooter';
import type { PageActions } from './pageActions';
import type { Notice } from './parts';
import { TerminalLogSection } from './TerminalLogSection';
import { TestChargeSection } from './TestChargeSection';
import { TransbankCloudSection } from './TransbankCloudSection';
import { TransbankFunctionsSection } from './TransbankFunctionsSection';
import { TransbankUsbSection } from './TransbankUsbSection';
import { TuuSection } from './TuuSection';
import { TESTABLE_PROVIDERS } from './testCharge';
import { useActiveProvider } from './useActiveProvider';
import './paymentDevices.css';

function useMachines(): { machines: MachinesState; reload: () => void } {
  const [machines, setMachines] = useState<MachinesState>({ state: 'loading' });
  const latest = useRef(0);
  const reload = useCallback(() => {
    latest.current += 1;
    const turn = latest.current;
    listPosMachines().then(
      (found) => {
        if (turn === latest.current) setMachines({ state: 'ready', machines: found });
      },
      (error) => {
        if (turn === latest.current) setMachines({ state: 'failed', message: failureText(error) });
      },
    );
  }, []);
  useEffect(() => {
    reload();
    return () => {
      latest.current += 1;
    };
  }, [reload]);
  return { machines, reload };
}

export function PaymentDevicesPage() {
  const { company, refresh } = useSession();
  const { machines, reload: reloadMachines } = useMachines();
  const active = useActiveProvider();
  const [chosen, setChosen] = useState<ChoiceId>(() => startingChoice(company, readStoredProviderId()));
  // Sections opened or closed by hand; the others follow the chosen card.
  const [toggled, setToggled] = useState<Partial<Record<CloudProviderId, boolean>>>({});
  const [saving, setSaving] = useState(false);
  const [choiceNotice, setChoiceNotice] = useState<Notice>(null);

  // The session may still be loading the company when the page opens.
  const companyLoaded = company !== null;
  const startedFromCompany = useRef(companyLoaded);
  useEffect(() => {
    if (!companyLoaded || startedFromCompany.current) return;
    startedFromCompany.current = true;
    setChosen(startingChoice(company, readStoredProviderId()));
  }, [companyLoaded, company]);

  const shows = (id: CloudProviderId) => toggled[id] ?? chosen === id;
  const shown = new Set((['tuu', 'mercado_pago_point', 'transbank_c2c'] as const).filter(shows));

  const deviceChose = useCallback((id: ChoiceId) => {
    setChosen(id);
    setToggled((now) => {
      if (id === 'none' || id === 'mock' || id === 'transbank' || id === 'getnet') return now;
      const { [id]: _, ...rest } = now;
      return rest;
    });
  }, []);

  const page: PageActions = {
    chosen,
    deviceChose,
    keepShown: (id) => setToggled((now) => ({ ...now, [id]: true })),
    statusChanged: reloadMachines,
    refreshActive: active.refresh,
    refreshCompany: refresh,
  };

  const choose = async (id: ChoiceId) => {
    setSaving(true);
    setChoiceNotice(null);
    try {
      const changes = companyChangesFor(id, company);
      if (changes) {
        try {
          await updateMyCompany(changes);
          await refresh();
        } catch (error) {
          setChoiceNotice({
            kind: 'err',
            text: `No se pudo guardar la elección en la empresa: ${failureText(error)}. La selección queda solo en este dispositivo.`,
          });
        }
      }
      deviceChose(id);
      const failed = await activateOnThisDevice(providerForChoice(id));
      if (failed) setChoiceNotice({ kind: 'err', text: failed });
      active.refresh();
    } finally {
      setSaving(false);
    }
  };

  const testable = active.id !== 'none' && TESTABLE_PROVIDERS.includes(active.id);
  const usbReady = active.id === 'transbank' && active.info?.ready === true;

  return (
    <div className="paydev">
      <header>
        <h2>Máquinas y cobros</h2>
        <p className="paydev-muted">Primero qué máquina hay en cada sucursal. Después, quién la opera al cobrar.</p>
      </header>

      <MachinesSection
        machines={machines}
        onRetry={reloadMachines}
        shown={shown}
        onToggle={(id) => setToggled((now) => ({ ...now, [id]: !shows(id) }))}
      />

      {active.id !== 'none' && <ActiveProviderSection active={active} />}
      {testable && <TestChargeSection info={active.info} />}
      {usbReady && <TransbankFunctionsSection />}
      {usbReady && <TerminalLogSection />}

      <ChargingChoicesSection
        chosen={chosen}
        saving={saving}
        notice={choiceNotice}
        onChoose={(id) => void choose(id)}
      />

      {chosen === 'transbank' && <TransbankUsbSection page={page} />}
      {shown.has('mercado_pago_point') && <MercadoPagoSection page={page} />}
      {shown.has('transbank_c2c') && <TransbankCloudSection page={page} />}
      {shown.has('tuu') && <TuuSection page={page} />}

      <PaymentDevicesFooter />
    </div>
  );
}

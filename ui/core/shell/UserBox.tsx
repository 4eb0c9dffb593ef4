import { useEffect, useState } from 'react';
import { Link, useLocation } from 'react-router';
import { isDesktopApp } from '../../host/bridge';
import { getAppVersion } from '../../host/facilities';
import { resolveImageUrl } from '../api/links';
import { roleLabel } from '../session/names';
import { useSession } from '../session/SessionProvider';
import { type AchievementSpace, getMySpace, getUnseenAchievements } from './api';
import { currentGoal, goalPercent, readTrackedAchievement, TRACKED_ACHIEVEMENT_EVENT } from './goal';
import { badgeInitials } from './initials';

/** Who is signed in, at the foot of the side navigation, with the way out. */
export function UserBox() {
  const { user, company, logout } = useSession();
  const fullName = typeof user?.full_name === 'string' && user.full_name.trim() !== '' ? user.full_name.trim() : null;
  const avatar = resolveImageUrl(user?.avatar_url);
  const achievements = user !== null && company?.gamification_enabled !== false;

  return (
    <div className="user-box">
      {achievements &&
        (user.is_local_account === true ? (
          <Link to="/mi-espacio" className="goal-card goal-card--local">
            Logros del local
          </Link>
        ) : (
          <GoalCard userId={user.id} />
        ))}
      {/* The name read out starts with where the link goes and keeps the words on screen, so that
          speech input finds it by what it shows. */}
      <Link to="/mi-perfil" className="user-box__profile" data-testid="signed-in-user">
        <span className="user-box__hidden">Mi perfil: </span>
        {avatar ? (
          <img className="user-box__picture" src={avatar} alt="" width={36} height={36} />
        ) : (
          <span className="user-box__picture user-box__picture--initials" aria-hidden="true">
            {badgeInitials(fullName, 'U')}
          </span>
        )}
        <span className="user-box__text">
          <span className="user-box__name">{fullName ?? 'Usuario'}</span>
          <span className="user-box__role">{roleLabel(user?.role)}</span>
        </span>
      </Link>
      <button type="button" className="user-box__logout" onClick={logout}>
        Cerrar sesión
      </button>
      {isDesktopApp && <AppVersion />}
    </div>
  );
}

/** The goal the user is working towards; asked again on every change of page. */
function GoalCard({ userId }: { userId: number }) {
  const { pathname } = useLocation();
  const [space, setSpace] = useState<AchievementSpace | null>(null);
  const [unseen, setUnseen] = useState(0);
  const [tracked, setTracked] = useState(() => readTrackedAchievement(userId));

  // biome-ignore lint/correctness/useExhaustiveDependencies: asked again on each change of page
  useEffect(() => {
    let current = true;
    // A failure keeps what was shown: the card is a reminder, not something to act on.
    getMySpace()
      .then((answer) => {
        if (current && answer) setSpace(answer);
      })
      .catch(() => {});
    getUnseenAchievements()
      .then((answer) => {
        if (current) setUnseen(Number(answer?.count) || 0);
      })
      .catch(() => {});
    return () => {
      current = false;
    };
  }, [pathname]);

  useEffect(() => {
    const reread = () => setTracked(readTrackedAchievement(userId));
    reread();
    window.addEventListener(TRACKED_ACHIEVEMENT_EVENT, reread);
    return () => window.removeEventListener(TRACKED_ACHIEVEMENT_EVENT, reread);
  }, [userId]);

  const goal = currentGoal(space, tracked);
  const current = Number(goal?.current) || 0;
  const target = Number(goal?.target) || 0;
  const percent = goalPercent(current, target);
  const dot = unseen > 0 && <span className="goal-card__dot" role="img" aria-label="Logros nuevos" />;

  return (
    <Link to="/mi-espacio" className="goal-card" title="Tu objetivo — Mis logros">
      {goal ? (
        <>
          <span className="goal-card__head">
            <span>Vas por</span>
            {dot}
            <span className="goal-card__count">
              {current}/{target}
            </span>
          </span>
          <span className="goal-card__title">{goal.title}</span>
          <span
            className="goal-card__bar"
            role="progressbar"
            aria-valuenow={percent}
            aria-valuemin={0}
            aria-valuemax={100}
          >
            <span style={{ width: `${percent}%` }} />
          </span>
        </>
      ) : (
        <span className="goal-card__head">
          <span>Mis logros</span>
          {dot}
        </span>
      )}
    </Link>
  );
}

function AppVersion() {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    getAppVersion()
      .then((answer) => {
        if (current && typeof answer === 'string' && answer !== '') setVersion(answer);
      })
      .catch(() => {});
    return () => {
      current = false;
    };
  }, []);
  return version ? <p className="user-box__version">Quelmora v{version}</p> : null;
}

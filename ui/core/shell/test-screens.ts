// The application fetches each subsystem's screens when one first opens. Tests that drive the
// routes import them up front instead, so a test's waits cover the page's own work and never the
// first transformation of a subsystem's files on a busy machine.
import '../auth/screens';
import '../pages/screens';
import '../../printing/screens';
import '../../selling/screens';

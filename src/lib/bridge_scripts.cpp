/*
 * Builds the two scripts the host injects, fills in the service origin, and hashes them for the
 * content-security policy. The page script exposes a frozen `__QUELMORA__.invoke`, which sends
 * each call as a cancelable 'quelmora:bridge-call' event whose JSON text carries a numbered id.
 * The relay claims that event by cancelling it, posts the call with the frame's own location to
 * the native handler, and answers with a 'quelmora:bridge-reply' event carrying the same id. An
 * uncancelled call event means no relay took it, so the page refuses the call at once. The hashes
 * are taken over the filled-in text, so any change to either script changes the policy.
 */
#include "lib/bridge_scripts.hpp"

#include <sodium.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "lib/origin.hpp"
#include "lib/origin_access.hpp"

namespace quelmora {
namespace {

// Appears once in each script and is replaced with a JSON string literal of the origin text that
// OriginAccess produced.
constexpr std::string_view kPlaceholder = "__QUELMORA_SERVICE_ORIGIN__";

// Page world. Everything the bridge relies on is captured before any page script can replace it.
// When no relay answers in this frame (a page of another origin), the call is refused at once.
constexpr std::string_view kPageScript = R"JS((() => {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__QUELMORA__')) return;
  const SERVICE_ORIGIN = __QUELMORA_SERVICE_ORIGIN__;
  const CALL = 'quelmora:bridge-call';
  const REPLY = 'quelmora:bridge-reply';
  const OPENABLE = ['http:', 'https:', 'mailto:', 'tel:'];
  const doc = document;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const BridgeEvent = CustomEvent;
  const BridgeError = Error;
  const BridgePromise = Promise;
  const BridgeURL = URL;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const pending = new Map();
  let lastId = 0;

  listen.call(doc, REPLY, (event) => {
    if (typeof event.detail !== 'string') return;
    let reply;
    try { reply = parse(event.detail); } catch (_) { return; }
    const call = reply && pending.get(reply.id);
    if (!call) return;
    pending.delete(reply.id);
    if (reply.ok) {
      let value;
      try { value = parse(reply.json); } catch (error) { call.reject(new BridgeError(String(error))); return; }
      call.resolve(value);
    } else {
      call.reject(new BridgeError(String(reply.error)));
    }
  });

  const invoke = (command, args) => new BridgePromise((resolve, reject) => {
    const name = String(command);
    const id = ++lastId;
    let detail;
    try {
      detail = stringify({ id, command: name, args: args === undefined ? {} : args });
    } catch (error) {
      reject(new BridgeError(String(error && error.message !== undefined ? error.message : error)));
      return;
    }
    pending.set(id, { resolve, reject });
    const taken = !dispatch.call(doc, new BridgeEvent(CALL, { detail, cancelable: true }));
    if (!taken) {
      pending.delete(id);
      reject(new BridgeError('Command ' + name + ' not allowed by ACL'));
    }
  });

  Object.defineProperty(window, '__QUELMORA__', {
    value: Object.freeze({ invoke, serviceOrigin: SERVICE_ORIGIN }),
    enumerable: false,
    configurable: false,
    writable: false,
  });

  // Runs after the page's own handlers, so a click the page already handled is left alone.
  listen.call(window, 'click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const path = event.composedPath();
    let link = null;
    for (const node of path) {
      const tag = node && node.localName;
      if ((tag === 'a' || tag === 'area') && typeof node.href === 'string' && node.getAttribute('href')) {
        link = node;
        break;
      }
    }
    if (!link) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let address;
    try { address = new BridgeURL(link.href); } catch (_) { return; }
    if (!OPENABLE.includes(address.protocol)) return;
    event.preventDefault();
    invoke('open_url', { url: link.href }).catch((error) => console.warn('No se pudo abrir el enlace:', error));
  });
})();
)JS";

// Bridge world, allowed frames only. It reads the frame's address here, where page scripts cannot
// alter it, and forwards only well-formed calls.
constexpr std::string_view kRelayScript = R"JS((() => {
  'use strict';
  const SERVICE_ORIGIN = __QUELMORA_SERVICE_ORIGIN__;
  if (location.protocol !== 'quelmora:' && location.origin !== SERVICE_ORIGIN) return;
  const handler = window.webkit.messageHandlers.quelmora;
  const answer = (reply) => {
    document.dispatchEvent(new CustomEvent('quelmora:bridge-reply', { detail: JSON.stringify(reply) }));
  };
  document.addEventListener('quelmora:bridge-call', (event) => {
    if (typeof event.detail !== 'string') return;
    let call;
    try { call = JSON.parse(event.detail); } catch (_) { return; }
    if (call === null || typeof call !== 'object' || typeof call.id !== 'number' || typeof call.command !== 'string') return;
    event.preventDefault();
    handler.postMessage(JSON.stringify({ url: location.href, command: call.command, args: call.args })).then(
      (json) => answer({ id: call.id, ok: true, json }),
      (error) => answer({ id: call.id, ok: false, error: error && typeof error.message === 'string' ? error.message : String(error) }),
    );
  });
})();
)JS";

// Replaces the first occurrence of the placeholder, and each script holds exactly one.
std::string with_origin(std::string_view script, const std::string& origin_literal) {
  std::string out(script);
  const auto at = out.find(kPlaceholder);
  out.replace(at, kPlaceholder.size(), origin_literal);
  return out;
}

}  // namespace

std::string csp_hash(std::string_view script) {
  // sodium_init may be called again on every hash; only a negative result means the library failed
  // to start.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  unsigned char digest[crypto_hash_sha256_BYTES];
  // The digest covers the script's bytes exactly as injected, so one changed character, including
  // in the substituted origin, gives a different hash.
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(script.data()), script.size());
  // The encoded length includes the terminating NUL, so encoded can be read as a C string below;
  // the original variant keeps '+', '/' and '=' padding, as policy hashes use.
  char encoded[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(encoded, sizeof encoded, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(encoded) + "'";
}

// Each call recomputes both digests, page script first.
std::vector<std::string> BridgeScripts::hashes() const { return {csp_hash(page), csp_hash(relay)}; }

BridgeScripts make_bridge_scripts(std::string_view service_origin) {
  // Constructing OriginAccess validates the argument and throws std::invalid_argument for anything
  // but an http or https address, before any script is built.
  const OriginAccess access(service_origin);
  const auto literal = nlohmann::json(access.service_origin()).dump();
  // The text came from an origin that already parsed, so this yields a value.
  const auto origin = parse_origin(access.service_origin());
  BridgeScripts scripts{
      .page = with_origin(kPageScript, literal),
      .relay = with_origin(kRelayScript, literal),
      .relay_allow_list = {std::string(kLocalScheme) + "://*/*", origin->scheme + "://" + origin->host + "/*"},
  };
  return scripts;
}

}  // namespace quelmora

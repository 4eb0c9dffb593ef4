// The cloud card terminals: each provider's account (status, connect, disconnect, Mercado Pago's
// authorisation), the terminal of each branch, the charges sent to it, and the machines of every
// counter. Owners change accounts and terminals; anybody signed in reads them and charges, a
// cashier only in the branch she works in.

#include <fmt/format.h>

#include "common/checked_numbers.hpp"
#include "common/clock.hpp"
#include "common/company_scope.hpp"
#include "common/money_text.hpp"
#include "http/json_body.hpp"
#include "http/request_params.hpp"
#include "http/routes.hpp"
#include "terminals/cloud_providers.hpp"
#include "terminals/mercado_pago_oauth.hpp"
#include "terminals/pos_machines.hpp"
#include "terminals/simulated_cloud.hpp"
#include "terminals/terminal_accounts.hpp"
#include "terminals/terminal_payments.hpp"
#include "terminals/terminal_steering.hpp"
#include "terminals/waiting_sale.hpp"

namespace quelmora::service {

namespace {

// Shared 404 text, also used when a TUU query names another branch, so a mismatch looks like an
// unknown charge.
constexpr const char* kNoPayment = "El cobro no existe.";

// Appends rest to the provider's path prefix from facts_of, so every provider's routes share one
// suffix scheme.
std::string route(CloudProvider provider, std::string_view rest) {
  return std::string(facts_of(provider).path) + std::string(rest);
}

// Reads the service clock, not the system clock, so tests can control time.
std::int64_t now_ms(const RequestContext& ctx) { return epoch_ms(ctx.state.clock.now()); }

// Mercado Pago's status also needs whether OAuth client credentials are configured.
json status_of(RequestContext& ctx, CloudProvider provider) {
  return account_status(ctx.db(), ctx.auth().company_id, provider, ctx.state.config.mercado_pago_oauth_configured);
}

const char* not_connected_text(CloudProvider provider) {
  switch (provider) {
    case CloudProvider::MercadoPagoPoint:
      return "Conecta la cuenta Mercado Pago del comercio desde Configuracion → Cobro.";
    case CloudProvider::TransbankC2c:
      return "Conecta Transbank C2C con la API Key y el código de comercio en Configuración → Dispositivos de cobro.";
    case CloudProvider::Tuu:
      break;
  }
  return "Conecta la cuenta TUU del comercio con su API Key en Configuración → Dispositivos de cobro.";
}

void require_connected(RequestContext& ctx, CloudProvider provider) {
  // Answers 409, not 404, so the client can tell the cashier to connect the account.
  if (!account_connected(ctx.db(), ctx.auth().company_id, provider)) {
    throw text_error(409, not_connected_text(provider));
  }
}

std::optional<std::int64_t> required_branch(BodyFields& fields) {
  // optional_int rejects a branch_id of the wrong type. The check below adds the missing or null
  // case, so after fields.check() the branch is present.
  const auto branch = fields.optional_int("branch_id");
  if (const json* sent = fields.raw("branch_id"); !sent || sent->is_null()) {
    fields.add_error("branch_id", "Indica la sucursal.");
  }
  return branch;
}

bool is_https_address(const std::string& text) {
  constexpr std::string_view kScheme = "https://";
  if (text.size() > 200 || text.rfind(kScheme, 0) != 0) return false;
  const std::string_view rest = std::string_view(text).substr(kScheme.size());
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (host.empty() || host.find('@') != std::string_view::npos) return false;
  // The scan covers the whole text, not only the host: spaces, control bytes, DEL, quotes, angle
  // brackets and backslashes are refused.
  for (const unsigned char c : text) {
    if (c <= ' ' || c == 0x7f || c == '"' || c == '<' || c == '>' || c == '\\') return false;
  }
  return true;
}

// --- accounts ---------------------------------------------------------------------------------

void connect_tuu(RequestContext& ctx) {
  // Access::SignedIn lets the route run; this limits it to owners.
  require_owner(ctx.auth());
  const json body = parse_object_body(ctx.req);
  BodyFields fields(body);
  const std::string key = fields.required_text(
      "api_key", "Ingresa la API Key de TUU. La encuentras en el portal de comercios de TUU: Espacio de trabajo → "
                 "Pagos → Configuración → API.");
  fields.check();
  // The key's shape is judged only after field errors are reported, and the refusal text never
  // repeats the key.
  if (const auto refused = refused_key_reason(CloudProvider::Tuu, key)) throw text_error(400, *refused);
  AccountCredentials credentials;
  credentials.secret = json{{"api_key", key}};
  // Upserts the account, so a second connect replaces the stored key.
  connect_account(ctx.db(), *ctx.state.secrets, ctx.auth().company_id, CloudProvider::Tuu, credentials, now_iso());
  send_json(ctx.res, 200, status_of(ctx, CloudProvider::Tuu));
}

void connect_transbank(RequestContext& ctx) {
  require_owner(ctx.auth());
  const json body = parse_object_body(ctx.req);
  BodyFields fields(body);
  const std::string key = fields.required_text("api_key", "Ingresa la API Key (X-Client-Id) que entregó Transbank.");
  const std::string code = fields.required_text("commerce_code", "Ingresa el código de comercio que entregó Transbank.");
  // Example: "597012345678" passes, being 12 digits that start with 597. An empty code already has
  // its own required-field error, so it skips this check.
  if (!code.empty() && (code.size() != 12 || code.rfind("597", 0) != 0 ||
                        code.find_first_not_of("0123456789") != std::string::npos)) {
    fields.add_error("commerce_code", "El código de comercio son 12 dígitos y empieza con 597. Revísalo en tu "
                                      "convenio con Transbank.");
  }
  std::optional<std::string> base_url = fields.optional_text("base_url");
  if (base_url && !is_https_address(*base_url)) {
    fields.add_error("base_url", "La dirección del ambiente debe empezar con https://. Déjala vacía para usar "
                                 "producción.");
  }
  fields.check();
  if (const auto refused = refused_key_reason(CloudProvider::TransbankC2c, key)) throw text_error(400, *refused);
  if (base_url && base_url->back() == '/') base_url->pop_back();
  AccountCredentials credentials;
  credentials.secret = json{{"api_key", key}};
  credentials.commerce_code = code;
  credentials.base_url = base_url;
  connect_account(ctx.db(), *ctx.state.secrets, ctx.auth().company_id, CloudProvider::TransbankC2c, credentials,
                  now_iso());
  send_json(ctx.res, 200, status_of(ctx, CloudProvider::TransbankC2c));
}

void register_account_routes(Router& router) {
  for (const auto provider : kCloudProviders) {
    // getMercadoPagoPointStatus, getTuuStatus, getTransbankC2cStatus
    router.get(route(provider, "/status"), Access::SignedIn,
               [provider](RequestContext& ctx) { send_json(ctx.res, 200, status_of(ctx, provider)); });

    // disconnectMercadoPagoPoint, disconnectTuu, disconnectTransbankC2c
    router.post(route(provider, "/disconnect"), Access::SignedIn, [provider](RequestContext& ctx) {
      require_owner(ctx.auth());
      // The body is parsed only so that a non-object body is refused; its content is unused.
      parse_object_body(ctx.req);
      Db& db = ctx.db();
      // The account reset and the deletion of its assignments commit together or not at all.
      Transaction tx(db);
      disconnect_account(db, ctx.auth().company_id, provider, now_iso());
      tx.commit();
      send_json(ctx.res, 200, status_of(ctx, provider));
    });
  }

  router.post("/api/tuu/connect", Access::SignedIn, connect_tuu);
  router.post("/api/transbank-c2c/connect", Access::SignedIn, connect_transbank);

  // startMercadoPagoOAuth: the address of the (simulated) authorisation page.
  router.post("/api/mercado-pago-point/oauth/start", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    parse_object_body(ctx.req);
    // Without client credentials the flow cannot start, so it answers 409 before creating any
    // state.
    if (!ctx.state.config.mercado_pago_oauth_configured) {
      throw text_error(409, "Falta configurar MERCADO_PAGO_CLIENT_ID y MERCADO_PAGO_CLIENT_SECRET en el backend.");
    }
    const std::string state =
        start_mercado_pago_oauth(ctx.db(), ctx.auth().company_id, ctx.auth().user_id, ctx.state.clock.now());
    send_json(ctx.res, 200,
              json{{"authorization_url",
                    ctx.state.config.public_origin + "/api/mercado-pago-point/oauth/simulated?state=" + state}});
  });

  // Opened in the owner's browser, without the session: the state alone says whose account it is.
  router.get("/api/mercado-pago-point/oauth/simulated", Access::Public, [](RequestContext& ctx) {
    const std::string state = ctx.req.get_param_value("state");
    // A state must be 20 to 64 characters of URL-safe base64 letters before the database is
    // consulted; anything else fails as an expired link.
    const bool well_formed = state.size() >= 20 && state.size() <= 64 &&
                             state.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-") ==
                                 std::string::npos;
    const auto company = well_formed ? finish_mercado_pago_oauth(ctx.db(), *ctx.state.secrets, state,
                                                                 ctx.state.clock.now())
                                     : std::nullopt;
    const std::string text = company ? "Cuenta conectada, vuelve a Quelmora"
                                     : "No se pudo conectar la cuenta: el enlace venció o ya se usó. Vuelve a Quelmora "
                                       "y pulsa «Conectar Mercado Pago» otra vez.";
    // An expired, used or malformed state answers 400 with the same page layout.
    ctx.res.status = company ? 200 : 400;
    ctx.res.set_content(fmt::format("<!doctype html>\n<html lang=\"es\"><head><meta charset=\"utf-8\">"
                                    "<title>Mercado Pago · Quelmora</title></head>\n"
                                    "<body style=\"font-family:sans-serif;margin:3rem\"><p>{}</p></body></html>\n",
                                    text),
                        "text/html; charset=utf-8");
    // The page allows no scripts, images or other loads, only its inline style, and sends no
    // referrer.
    ctx.res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    ctx.res.set_header("Referrer-Policy", "no-referrer");
  });
}

// --- terminals of each branch -------------------------------------------------------------------

// Chooses one of the account's listed terminals for a branch (Mercado Pago, TUU).
void select_listed_terminal(RequestContext& ctx, CloudProvider provider, const char* id_field, const char* missing) {
  require_owner(ctx.auth());
  const json body = parse_object_body(ctx.req);
  BodyFields fields(body);
  const std::string terminal_id = fields.required_text(id_field, missing);
  const auto branch = required_branch(fields);
  fields.check();
  // The branch must belong to the caller's company before the account or the terminal list is
  // consulted.
  ctx.scope().require_branch(*branch);
  require_connected(ctx, provider);
  std::optional<CloudTerminal> chosen;
  // The terminal must come from the account's own list, so a made-up id answers 404.
  for (auto& t : simulated_terminals(provider)) {
    if (t.id == terminal_id) chosen = std::move(t);
  }
  if (!chosen) {
    throw text_error(404, fmt::format("Esa maquinita no está en la cuenta {}. Refresca la lista y elige una de ahí.",
                                      facts_of(provider).short_name));
  }
  // The label stored is the listed one, not anything the client sent.
  assign_terminal(ctx.db(), ctx.auth().company_id, provider, {*branch, chosen->id, chosen->label}, now_iso());
  send_json(ctx.res, 200, status_of(ctx, provider));
}

void unassign(RequestContext& ctx, CloudProvider provider) {
  require_owner(ctx.auth());
  const json body = parse_object_body(ctx.req);
  BodyFields fields(body);
  const auto branch = required_branch(fields);
  fields.check();
  // Unassigning does not require a connected account.
  ctx.scope().require_branch(*branch);
  unassign_terminal(ctx.db(), ctx.auth().company_id, provider, *branch);
  send_json(ctx.res, 200, status_of(ctx, provider));
}

void register_terminal_assignment_routes(Router& router) {
  // listMercadoPagoPointTerminals
  router.get("/api/mercado-pago-point/terminals", Access::SignedIn, [](RequestContext& ctx) {
    // A disconnected account answers 409 rather than an empty list.
    require_connected(ctx, CloudProvider::MercadoPagoPoint);
    json list = json::array();
    for (const auto& t : simulated_terminals(CloudProvider::MercadoPagoPoint)) {
      list.push_back(json{{"id", t.id}, {"label", t.label}});
    }
    send_json(ctx.res, 200, json{{"terminals", std::move(list)}});
  });
  // listTuuDevices
  router.get("/api/tuu/devices", Access::SignedIn, [](RequestContext& ctx) {
    require_connected(ctx, CloudProvider::Tuu);
    json list = json::array();
    for (const auto& t : simulated_terminals(CloudProvider::Tuu)) {
      list.push_back(json{{"serial_number", t.id}, {"label", t.label}});
    }
    send_json(ctx.res, 200, json{{"devices", std::move(list)}});
  });

  router.post("/api/mercado-pago-point/terminals/select", Access::SignedIn, [](RequestContext& ctx) {
    select_listed_terminal(ctx, CloudProvider::MercadoPagoPoint, "terminal_id", "Elige la maquinita Point.");
  });
  router.post("/api/tuu/devices/select", Access::SignedIn, [](RequestContext& ctx) {
    select_listed_terminal(ctx, CloudProvider::Tuu, "serial_number", "Elige la maquinita TUU.");
  });

  // assignTransbankC2cTerminal: Transbank lists no terminals; the owner types the PAX's serial.
  router.post("/api/transbank-c2c/terminals/assign", Access::SignedIn, [](RequestContext& ctx) {
    require_owner(ctx.auth());
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string serial = fields.required_text("terminal_id", "Escribe el N° de serie del terminal PAX.");
    const auto branch = required_branch(fields);
    // Serials of 3 to 40 characters, ASCII letters, digits and '-' only; an empty serial already
    // has the required-field error.
    if (!serial.empty() && (serial.size() < 3 || serial.size() > 40 ||
                            serial.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-") !=
                                std::string::npos)) {
      fields.add_error("terminal_id", "El N° de serie del terminal tiene al menos 3 caracteres: letras, números o "
                                      "guiones, como en la etiqueta del equipo.");
    }
    fields.check();
    ctx.scope().require_branch(*branch);
    require_connected(ctx, CloudProvider::TransbankC2c);
    assign_terminal(ctx.db(), ctx.auth().company_id, CloudProvider::TransbankC2c, {*branch, serial, std::nullopt},
                    now_iso());
    send_json(ctx.res, 200, status_of(ctx, CloudProvider::TransbankC2c));
  });

  router.post("/api/mercado-pago-point/terminals/unassign", Access::SignedIn,
              [](RequestContext& ctx) { unassign(ctx, CloudProvider::MercadoPagoPoint); });
  router.post("/api/tuu/devices/unassign", Access::SignedIn,
              [](RequestContext& ctx) { unassign(ctx, CloudProvider::Tuu); });
  router.post("/api/transbank-c2c/terminals/unassign", Access::SignedIn,
              [](RequestContext& ctx) { unassign(ctx, CloudProvider::TransbankC2c); });

  // listPosMachines
  router.get("/api/pos-machines", Access::SignedIn, [](RequestContext& ctx) {
    const CompanyScope scope = ctx.scope();
    // The company's pos_provider setting decides which provider wins for a branch with several
    // machines.
    send_json(ctx.res, 200, list_pos_machines(ctx.db(), scope.company_id(), scope.company()["pos_provider"]));
  });
}

// --- charges ------------------------------------------------------------------------------------

// A charge without a branch (the settings screen's test charge) goes to the caller's own branch,
// or for an owner to the first branch with a terminal of the provider.
std::int64_t branch_of_charge(RequestContext& ctx, CloudProvider provider, const std::optional<std::int64_t>& sent) {
  const CompanyScope scope = ctx.scope();
  // A branch sent by the caller must be one the caller may charge in.
  if (sent) {
    scope.require_branch_for_caller(*sent);
    return *sent;
  }
  std::optional<std::int64_t> branch;
  if (ctx.auth().role == "owner") {
    // For an owner, assignments_of orders by branch id, so the lowest branch with a terminal of a
    // connected account is used.
    const auto assigned = assignments_of(ctx.db(), ctx.auth().company_id, provider);
    if (!assigned.empty()) branch = assigned.front().branch_id;
  } else {
    // Other roles use their own default branch from the users table.
    branch = ctx.db().scalar("SELECT default_branch_id FROM users WHERE id = ? AND company_id = ?", ctx.auth().user_id,
                             ctx.auth().company_id);
  }
  // Reported as a field error on body.branch_id, like the other validation failures.
  if (!branch) throw field_errors({{json{"body", "branch_id"}, "Indica la sucursal del cobro."}});
  // The chosen branch still goes through the caller check, so a cashier's default branch must be
  // one she works in.
  scope.require_branch_for_caller(*branch);
  return *branch;
}

void start_charge(RequestContext& ctx, CloudProvider provider) {
  const ProviderFacts& facts = facts_of(provider);
  const json body = parse_object_body(ctx.req);
  BodyFields fields(body);
  const json* amount_field = fields.raw("amount_clp");
  // whole_number accepts only whole numbers from 1 to kMaxPesos. A missing, fractional or string
  // amount gets the first error.
  auto amount = amount_field ? whole_number(*amount_field, 1, kMaxPesos) : std::nullopt;
  if (!amount) {
    fields.add_error("amount_clp", "El monto del cobro debe ser un número entero de pesos mayor que cero.");
  } else if (*amount < facts.minimum_amount) {
    fields.add_error("amount_clp", fmt::format("{} cobra desde {}. Usa un monto de {} o más.", facts.short_name,
                                               pesos(facts.minimum_amount), pesos(facts.minimum_amount)));
  }
  const std::string ticket = fields.required_text("ticket_number", "Indica el número de la venta que se cobra.");
  if (ticket.size() > 64) fields.add_error("ticket_number", "El número del cobro admite hasta 64 caracteres.");
  const auto branch = fields.optional_int("branch_id");
  const auto client_key = fields.optional_text("client_key");
  if (client_key && client_key->size() > 200) fields.add_error("client_key", "La clave del intento es demasiado larga.");
  fields.check();

  StartRequest request;
  // After fields.check() the amount is always set; value_or only satisfies the optional.
  request.amount = amount.value_or(0);
  request.ticket_number = ticket;
  // The branch is resolved after field validation, so body errors are reported before any branch
  // lookup.
  request.branch_id = branch_of_charge(ctx, provider, branch);
  request.client_key = client_key;
  // start_payment commits its own transaction. The settle below runs in a second one, so a charge
  // whose outcome is immediate is already decided in this answer.
  StoredPayment payment = start_payment(ctx.db(), *ctx.state.secrets, ctx.auth().company_id, ctx.auth().user_id,
                                        provider, request, now_ms(ctx));
  Db& db = ctx.db();
  Transaction tx(db);
  settle_payment(db, payment, now_ms(ctx));
  tx.commit();
  send_json(ctx.res, 200, payment_answer(payment));
}

// The company's charge named in the path, in a branch the caller works in.
StoredPayment payment_param(RequestContext& ctx, CloudProvider provider) {
  // params().at(0) is the id captured by kPaymentId's group.
  auto payment = find_payment(ctx.db(), ctx.auth().company_id, provider, ctx.params().at(0));
  if (!payment) throw text_error(404, kNoPayment);
  // A charge of another branch of the same company is refused for a caller who does not work
  // there.
  ctx.scope().require_branch_for_caller(payment->branch_id);
  return std::move(*payment);
}

void query_charge(RequestContext& ctx, CloudProvider provider) {
  Db& db = ctx.db();
  Transaction tx(db);
  StoredPayment payment = payment_param(ctx, provider);
  if (provider == CloudProvider::Tuu) {
    // TUU queries may name the branch; a mismatch answers as if the charge did not exist.
    if (const auto branch = query_int(ctx, "branch_id"); branch && *branch != payment.branch_id) {
      throw text_error(404, kNoPayment);
    }
  }
  // An amount of zero or less is ignored; a positive one must match the stored charge.
  if (const auto amount = query_int(ctx, "amount_clp"); amount && *amount > 0 && *amount != payment.amount) {
    throw text_error(409, fmt::format("Ese cobro es por {} y no por {}. Revisa que estés consultando el cobro "
                                      "correcto.",
                                      pesos(payment.amount), pesos(*amount)));
  }
  if (auto failure = take_steered_failure(db, payment)) {
    // Commits before throwing so the decremented failures_left is kept even though the request
    // fails.
    tx.commit();
    throw *failure;
  }
  settle_payment(db, payment, now_ms(ctx));
  if (payment.state.status == "approved") {
    // A sale waiting for this approved charge is registered inside the same transaction as the
    // settle.
    register_waiting_sale(db, ctx.auth(), ctx.scope().company(), payment);
  }
  tx.commit();
  send_json(ctx.res, 200, payment_answer(payment));
}

void cancel_charge(RequestContext& ctx, CloudProvider provider) {
  // The body must be a JSON object even though cancel reads nothing from it.
  parse_object_body(ctx.req);
  Db& db = ctx.db();
  Transaction tx(db);
  StoredPayment payment = payment_param(ctx, provider);
  cancel_payment(db, payment, now_ms(ctx));
  tx.commit();
  send_json(ctx.res, 200, payment_answer(payment));
}

void register_payment_routes(Router& router) {
  // Ids of 1 to 64 characters of letters, digits, '_' and '-'; the group is what payment_param
  // reads.
  constexpr const char* kPaymentId = "/payments/([A-Za-z0-9_-]{1,64})";
  for (const auto provider : kCloudProviders) {
    // startMercadoPagoPointPayment, startTransbankC2cPayment, startTuuPayment
    router.post(route(provider, "/payments"), Access::SignedIn,
                [provider](RequestContext& ctx) { start_charge(ctx, provider); });
    // getMercadoPagoPointPayment, getTransbankC2cPayment, getTuuPayment
    router.get(route(provider, kPaymentId), Access::SignedIn,
               [provider](RequestContext& ctx) { query_charge(ctx, provider); });
  }
  // TUU charges are cancelled on the terminal only.
  for (const auto provider : {CloudProvider::MercadoPagoPoint, CloudProvider::TransbankC2c}) {
    // Only Mercado Pago and Transbank get a cancel route; a TUU cancel path matches no route.
    router.post(route(provider, std::string(kPaymentId) + "/cancel"), Access::SignedIn,
                [provider](RequestContext& ctx) { cancel_charge(ctx, provider); });
  }
}

}  // namespace

void register_terminal_routes(Router& router) {
  // Accounts, then terminal assignments, then charges.
  register_account_routes(router);
  register_terminal_assignment_routes(router);
  register_payment_routes(router);
}

// Steers a branch's simulated terminal (test hooks only): what its next charges, and those still
// open, do. A developer trying the demo uses it too (see the service's README).
void register_terminal_test_hook_routes(Router& router) {
  // Public access: the branch alone, looked up below, says whose terminal is steered.
  router.post("/api/test-hooks/terminals", Access::Public, [](RequestContext& ctx) {
    const json body = parse_object_body(ctx.req);
    BodyFields fields(body);
    const std::string provider_id = fields.required_text("provider", "Indica el proveedor.");
    const auto provider = cloud_provider_from_id(provider_id);
    // An empty provider already has the required-field error, so only an unknown non-empty id adds
    // this one.
    if (!provider_id.empty() && !provider) {
      fields.add_error("provider", "El proveedor es mercado_pago_point, transbank_c2c o tuu.");
    }
    const auto branch = required_branch(fields);
    const std::string outcome = fields.required_text("outcome", "Indica el resultado.");
    if (!outcome.empty() && outcome != "approve" && outcome != "reject" && outcome != "pending" &&
        outcome != "stall" && outcome != "error_status" && outcome != "default") {
      fields.add_error("outcome", "El resultado es approve, reject, pending, stall, error_status o default.");
    }
    const auto delay = fields.optional_int("delay_ms");
    // The delay may be 0 to 900000 ms inclusive.
    if (delay && (*delay < 0 || *delay > 900'000)) fields.add_error("delay_ms", "La demora va de 0 a 900000 ms.");
    const auto http_status = fields.optional_int("http_status");
    if (http_status && (*http_status < 400 || *http_status > 599)) {
      fields.add_error("http_status", "El estado HTTP va de 400 a 599.");
    }
    const auto failures = fields.optional_int("failures");
    if (failures && (*failures < 0 || *failures > 1000)) fields.add_error("failures", "Las fallas van de 0 a 1000.");
    const auto message = fields.optional_text("message");
    if (message && message->size() > 200) fields.add_error("message", "El mensaje admite hasta 200 caracteres.");
    json card = nullptr;
    if (const json* c = fields.raw("card"); c && !c->is_null()) {
      // The card must be an object. brand is a string of at most 40 characters; last4 is exactly
      // four digits; card_type is credit or debit; installments is a whole number from 0 to 48.
      // Each key is optional.
      const bool ok =
          c->is_object() && (!c->contains("brand") || ((*c)["brand"].is_string() && (*c)["brand"].get<std::string>().size() <= 40)) &&
          (!c->contains("last4") || ((*c)["last4"].is_string() && (*c)["last4"].get<std::string>().size() == 4 &&
                                     (*c)["last4"].get<std::string>().find_first_not_of("0123456789") == std::string::npos)) &&
          (!c->contains("card_type") || (*c)["card_type"] == "credit" || (*c)["card_type"] == "debit") &&
          (!c->contains("installments") || whole_number((*c)["installments"], 0, 48));
      if (ok) {
        card = json::object();
        // Only the four known keys are copied, so any extra key in the card is dropped.
        for (const char* k : {"brand", "last4", "card_type", "installments"}) {
          if (c->contains(k)) card[k] = (*c)[k];
        }
      } else {
        fields.add_error("card", "La tarjeta lleva brand, last4 (4 dígitos), card_type (credit o debit) e installments "
                                 "(0 a 48).");
      }
    }
    fields.check();

    Db& db = ctx.db();
    // The company comes from the branch itself; an unknown branch answers 404.
    const auto company = db.scalar("SELECT company_id FROM branches WHERE id = ?", *branch);
    if (!company) throw text_error(404, "La sucursal no existe.");
    std::optional<BranchSteering> steering;
    // "default" sends no steering at all to steer_branch.
    if (outcome != "default") {
      steering.emplace();
      steering->steering.outcome = outcome;
      steering->steering.delay_ms = delay;
      steering->steering.message = message;
      steering->steering.card = card;
      // Without a sent status, failures use 503. error_status defaults to one failure; other
      // outcomes default to none.
      steering->http_status = http_status.value_or(503);
      steering->failures = failures.value_or(outcome == "error_status" ? 1 : 0);
    }
    // applied counts the open charges that steer_branch updated, as it reports them.
    const int applied = steer_branch(db, *company, *provider, *branch, steering, now_ms(ctx));
    send_json(ctx.res, 200,
              json{{"provider", provider_id},
                   {"branch_id", *branch},
                   {"outcome", outcome},
                   {"delay_ms", delay ? json(*delay) : json(nullptr)},
                   {"http_status", steering ? json(steering->http_status) : json(nullptr)},
                   {"failures", steering ? json(steering->failures) : json(0)},
                   {"message", message ? json(*message) : json(nullptr)},
                   {"card", card},
                   {"applied_to_open_charges", applied}});
  });
}

}  // namespace quelmora::service

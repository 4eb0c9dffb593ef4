// The person's own account (name, picture, password), the first set-up of a new shop, and the
// empty answers the shell reads before achievements and photo requests exist.

#include <gtest/gtest.h>

#include "common/images.hpp"
#include "common/rut.hpp"
#include "support/support.hpp"

namespace quelmora::service::testing {
namespace {

const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(40, '\x01');
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + std::string(40, '\x02');
const std::string kWebp = std::string("RIFF\x30\0\0\0WEBPVP8 ", 16) + std::string(40, '\x03');

TEST(ImageSniffing, ByFirstBytesOnly) {
  struct Case {
    std::string bytes;
    const char* type;  // nullptr: not an accepted picture
  };
  const std::vector<Case> cases{
      {kPng, "image/png"},
      {kJpeg, "image/jpeg"},
      {kWebp, "image/webp"},
      {"GIF89a" + std::string(40, '\0'), nullptr},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>", nullptr},
      {"RIFF\x30\0\0\0WAVEfmt ", nullptr},
      {std::string("\x89PNG", 4), nullptr},  // cut short
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const auto kind = sniff_image(c.bytes);
    if (c.type == nullptr) {
      EXPECT_FALSE(kind) << c.bytes.substr(0, 8);
    } else {
      ASSERT_TRUE(kind) << c.type;
      EXPECT_EQ(kind->content_type, c.type);
    }
  }
}

class Profile : public ::testing::Test {
 protected:
  RunningService svc_{{.adjust = [](Config& c) { c.max_avatar_bytes = 4096; }}};
  std::string owner_ = svc_.login("duena@tienda-demo.cl");
  std::string cashier_ = svc_.login("caja@tienda-demo.cl");

  httplib::Result upload(const std::string& token, const std::string& bytes, const std::string& filename,
                         const std::string& type = "image/png") {
    httplib::MultipartFormDataItems items{{"file", bytes, filename, type}};
    return svc_.client().Post("/api/uploads/user-avatar", bearer(token), items);
  }
  std::string uploaded_url(const std::string& token, const std::string& bytes) {
    auto res = upload(token, bytes, "foto.png");
    EXPECT_TRUE(res);
    if (!res) return {};
    EXPECT_EQ(res->status, 201) << res->body;
    return json_of(res).value("avatar_url", "");
  }
  json me(const std::string& token) { return svc_.get("/api/auth/me", token).body["user"]; }
};

TEST_F(Profile, NameIsChangedTrimmedAndChecked) {
  auto answer = svc_.patch("/api/users/me", json{{"full_name", "  Daniela Ortiz Soto "}}, owner_);
  ASSERT_EQ(answer.status, 200) << answer.body.dump();
  EXPECT_EQ(answer.body["full_name"], "Daniela Ortiz Soto");
  EXPECT_EQ(me(owner_)["full_name"], "Daniela Ortiz Soto");
  // Only the caller's own record changes.
  EXPECT_EQ(me(cashier_)["full_name"], "Matías Fuentes");

  for (const json& body : {json{{"full_name", "   "}}, json{{"full_name", std::string(121, 'a')}},
                           json{{"role", "owner"}}, json{{"email", "otra@correo.cl"}}, json{{"full_name", 7}}}) {
    const auto refused = svc_.patch("/api/users/me", body, cashier_);
    EXPECT_EQ(refused.status, 422) << body.dump();
    EXPECT_TRUE(refused.body["detail"].is_array()) << refused.body.dump();
  }
  EXPECT_EQ(me(cashier_)["role"], "cashier");
  EXPECT_EQ(svc_.patch("/api/users/me", json{{"full_name", "X Y"}}).status, 401);
}

TEST_F(Profile, AvatarIsStoredServedAndChosen) {
  const std::string url = uploaded_url(cashier_, kJpeg);
  ASSERT_EQ(url.rfind("/media/avatars/", 0), 0u) << url;
  EXPECT_EQ(url.substr(url.size() - 4), ".jpg");  // the bytes decide, not the name "foto.png"

  // Served to anybody holding the address (an <img> sends no token), exactly as sent.
  auto served = svc_.client().Get(url);
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200);
  EXPECT_EQ(served->body, kJpeg);
  EXPECT_EQ(served->get_header_value("Content-Type"), "image/jpeg");
  EXPECT_EQ(served->get_header_value("X-Content-Type-Options"), "nosniff");

  auto answer = svc_.patch("/api/users/me", json{{"avatar_url", url}}, cashier_);
  ASSERT_EQ(answer.status, 200) << answer.body.dump();
  EXPECT_EQ(answer.body["avatar_url"], url);
  EXPECT_EQ(me(cashier_)["avatar_url"], url);

  // A new picture replaces the old one, which is no longer kept.
  const std::string second = uploaded_url(cashier_, kWebp);
  ASSERT_EQ(svc_.patch("/api/users/me", json{{"avatar_url", second}}, cashier_).status, 200);
  EXPECT_EQ(svc_.client().Get(url)->status, 404);
  EXPECT_EQ(svc_.client().Get(second)->get_header_value("Content-Type"), "image/webp");

  // Back to the initials.
  answer = svc_.patch("/api/users/me", json{{"avatar_url", nullptr}}, cashier_);
  ASSERT_EQ(answer.status, 200);
  EXPECT_TRUE(answer.body["avatar_url"].is_null());
  EXPECT_EQ(svc_.client().Get(second)->status, 404);
}

TEST_F(Profile, OnlyOwnUploadedPicturesCanBeChosen) {
  const std::string owners = uploaded_url(owner_, kPng);
  for (const std::string& url :
       {owners, std::string("https://tracker.example/pixel.png"), std::string("/media/avatars/nada.png"),
        std::string("javascript:alert(1)")}) {
    const auto refused = svc_.patch("/api/users/me", json{{"avatar_url", url}}, cashier_);
    EXPECT_EQ(refused.status, 422) << url;
  }
  EXPECT_TRUE(me(cashier_)["avatar_url"].is_null());
}

TEST_F(Profile, UploadsAreCheckedBySizeAndFirstBytes) {
  // A text file called .png is still text.
  auto res = upload(cashier_, "hola, no soy una imagen", "foto.png");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 415);
  EXPECT_EQ(json_of(res)["detail"], "La imagen debe ser PNG, JPEG o WebP.");
  res = upload(cashier_, "GIF89a" + std::string(64, '\0'), "animada.gif", "image/gif");
  EXPECT_EQ(res->status, 415);
  // Over the limit (4096 bytes here), even when it starts like a picture.
  res = upload(cashier_, kPng + std::string(5000, '\0'), "grande.png");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 413);
  EXPECT_NE(json_of(res)["detail"].get<std::string>().find("MB"), std::string::npos);
  res = upload(cashier_, "", "vacia.png");
  EXPECT_EQ(res->status, 422);
  // Not a form with a file at all.
  EXPECT_EQ(svc_.post("/api/uploads/user-avatar", json{{"file", "x"}}, cashier_).status, 422);
  EXPECT_EQ(upload("", kPng, "foto.png")->status, 401);
  auto db = svc_.open_db();
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM stored_images"), 0);
}

TEST_F(Profile, PasswordChangeNeedsTheCurrentOneAndEndsOtherSessions) {
  const std::string elsewhere = svc_.login("caja@tienda-demo.cl");
  auto refused = svc_.post("/api/users/me/password",
                           json{{"current_password", "NoEsEsta1"}, {"new_password", "Nueva2026!"}}, cashier_);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body["detail"], "La contraseña actual no es correcta.");
  refused = svc_.post("/api/users/me/password", json{{"current_password", "Demo2026!"}, {"new_password", "corta"}},
                      cashier_);
  EXPECT_EQ(refused.status, 422);
  refused = svc_.post("/api/users/me/password", json{{"current_password", "Demo2026!"}}, cashier_);
  EXPECT_EQ(refused.status, 422);
  // Nothing changed so far.
  EXPECT_EQ(svc_.get("/api/auth/me", elsewhere).status, 200);

  auto changed = svc_.client().Post("/api/users/me/password", bearer(cashier_),
                                    json{{"current_password", "Demo2026!"}, {"new_password", "Nueva2026!"}}.dump(),
                                    "application/json");
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->status, 204) << changed->body;
  EXPECT_TRUE(changed->body.empty());
  EXPECT_EQ(svc_.get("/api/auth/me", cashier_).status, 200);
  EXPECT_EQ(svc_.get("/api/auth/me", elsewhere).status, 401);
  EXPECT_EQ(svc_.post("/api/auth/login", json{{"email", "caja@tienda-demo.cl"}, {"password", "Demo2026!"}}).status,
            401);
  EXPECT_FALSE(svc_.login("caja@tienda-demo.cl", "Nueva2026!").empty());
}

TEST_F(Profile, GuessingThePasswordThroughAnOpenSessionIsLimited) {
  int last = 0;
  for (int i = 0; i < svc_.config().sign_in_failure_limit + 1; ++i) {
    last = svc_.post("/api/users/me/password", json{{"current_password", "Intento" + std::to_string(i)},
                                                    {"new_password", "Nueva2026!"}},
                     cashier_)
               .status;
  }
  EXPECT_EQ(last, 429);
  // Even the right one waits now.
  EXPECT_EQ(svc_.post("/api/users/me/password",
                      json{{"current_password", "Demo2026!"}, {"new_password", "Nueva2026!"}}, cashier_)
                .status,
            429);
}

TEST_F(Profile, SupportStaffCannotChangeTheOwnersAccount) {
  const std::string admin = svc_.login("soporte@quelmora.cl");
  const std::string support = svc_.post("/api/admin/impersonate/1", json::object(), admin).body["access_token"];
  EXPECT_EQ(svc_.patch("/api/users/me", json{{"full_name", "Otro"}}, support).status, 403);
  EXPECT_EQ(svc_.post("/api/users/me/password", json{{"current_password", "x"}, {"new_password", "Nueva2026!"}},
                      support)
                .status,
            403);
  EXPECT_EQ(upload(support, kPng, "foto.png")->status, 403);
  EXPECT_EQ(me(owner_)["full_name"], "Daniela Ortiz");
}

class Onboarding : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto answer = svc_.post("/api/auth/register", json{{"company_name", "Almacén Nuevo"},
                                                             {"company_rut", format_rut(12345678)},
                                                             {"full_name", "Nora Vidal"},
                                                             {"email", "nora@almacen.cl"},
                                                             {"password", "Nueva2026!"},
                                                             {"accepted_terms", true}});
    ASSERT_EQ(answer.status, 201) << answer.body.dump();
    token_ = answer.body["access_token"];
    EXPECT_TRUE(answer.body["company"]["onboarding_completed_at"].is_null());
    const auto me = svc_.get("/api/auth/me", token_).body;
    branch_id_ = me["branches"].at(0)["id"];
  }
  json fields(json changes = json::object()) {
    json body{{"name", "Almacén Nora"}, {"rut", format_rut(11111111)}, {"branch_id", branch_id_},
              {"branch_name", "Local Ñuñoa"}};
    body.update(changes);
    return body;
  }

  RunningService svc_;
  std::string token_;
  std::int64_t branch_id_ = 0;
};

TEST_F(Onboarding, FinishingSavesTheCompanyAndItsFirstBranch) {
  const auto answer = svc_.post("/api/companies/me/onboarding", fields(), token_);
  ASSERT_EQ(answer.status, 200) << answer.body.dump();
  EXPECT_EQ(answer.body["name"], "Almacén Nora");
  EXPECT_EQ(answer.body["rut"], "11.111.111-1");
  EXPECT_TRUE(answer.body["onboarding_completed_at"].is_string());
  const auto me = svc_.get("/api/auth/me", token_).body;
  EXPECT_EQ(me["company"]["onboarding_completed_at"], answer.body["onboarding_completed_at"]);
  ASSERT_EQ(me["branches"].size(), 1u);
  EXPECT_EQ(me["branches"][0]["name"], "Local Ñuñoa");
  EXPECT_TRUE(me["branches"][0]["sells_at_counter"].get<bool>());

  // Sent again (a second press, another tab): the same branch, the first completion time.
  const auto again = svc_.post("/api/companies/me/onboarding",
                               fields({{"branch_id", nullptr}, {"branch_name", "Local Centro"}}), token_);
  ASSERT_EQ(again.status, 200) << again.body.dump();
  EXPECT_EQ(again.body["onboarding_completed_at"], answer.body["onboarding_completed_at"]);
  const auto branches = svc_.get("/api/auth/me", token_).body["branches"];
  ASSERT_EQ(branches.size(), 1u);
  EXPECT_EQ(branches[0]["name"], "Local Centro");
}

TEST_F(Onboarding, ACompanyWithoutBranchGetsOne) {
  auto db = svc_.open_db();
  db->run("UPDATE users SET default_branch_id = NULL WHERE email = 'nora@almacen.cl'");
  db->run("DELETE FROM branches WHERE id = ?", branch_id_);
  const auto answer = svc_.post("/api/companies/me/onboarding", fields({{"branch_id", nullptr}}), token_);
  ASSERT_EQ(answer.status, 200) << answer.body.dump();
  const auto me = svc_.get("/api/auth/me", token_).body;
  ASSERT_EQ(me["branches"].size(), 1u);
  EXPECT_EQ(me["branches"][0]["name"], "Local Ñuñoa");
  EXPECT_EQ(me["user"]["default_branch_id"], me["branches"][0]["id"]);
}

TEST_F(Onboarding, BadFieldsAreRefusedAndNothingIsSaved) {
  std::string demo_rut;
  {
    auto db = svc_.open_db();
    Stmt s = db->prepare("SELECT rut FROM companies WHERE name = 'Tienda Demo'");
    ASSERT_TRUE(s.step());
    demo_rut = s.text_at(0);
  }
  struct Case {
    json changes;
    int status;
  };
  const std::vector<Case> cases{
      {{{"name", "  "}}, 422},
      {{{"rut", "11.111.111-2"}}, 422},
      {{{"rut", ""}}, 422},
      {{{"branch_name", ""}}, 422},
      {{{"name", std::string(201, 'a')}}, 422},
      {{{"branch_id", "uno"}}, 422},
      // Another shop's RUT.
      {{{"rut", demo_rut}}, 409},
      // A branch of another company.
      {{{"branch_id", 1}}, 404},
  };
  for (const auto& c : cases) {
    const auto answer = svc_.post("/api/companies/me/onboarding", fields(c.changes), token_);
    EXPECT_EQ(answer.status, c.status) << c.changes.dump() << " " << answer.body.dump();
  }
  const auto company = svc_.get("/api/auth/me", token_).body["company"];
  EXPECT_TRUE(company["onboarding_completed_at"].is_null());
  EXPECT_EQ(company["name"], "Almacén Nuevo");
  // Only the owner sets the company up.
  const std::string cashier = svc_.login("caja@tienda-demo.cl");
  EXPECT_EQ(svc_.post("/api/companies/me/onboarding", fields({{"branch_id", nullptr}}), cashier).status, 403);
}

TEST(ShellAnswers, NothingPendingBeforeAchievementsAndPhotoRequestsExist) {
  RunningService svc;
  const std::string token = svc.login("caja@tienda-demo.cl");
  auto space = svc.get("/api/achievements/me", token);
  EXPECT_EQ(space.status, 200);
  EXPECT_TRUE(space.body["catalog"].empty());
  EXPECT_TRUE(space.body["next_locked"].is_null());
  EXPECT_EQ(svc.get("/api/achievements/me/unseen", token).body["count"], 0);
  EXPECT_TRUE(svc.get("/api/photo-requests/pending", token).body["request"].is_null());
  EXPECT_EQ(svc.post("/api/photo-requests/5/cancel", json::object(), token).status, 404);
  for (const char* path : {"/api/achievements/me", "/api/achievements/me/unseen", "/api/photo-requests/pending"}) {
    EXPECT_EQ(svc.get(path).status, 401) << path;
  }
}

}  // namespace
}  // namespace quelmora::service::testing

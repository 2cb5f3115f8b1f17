// Takes the right to set values away from the settings' subkey and gives it back, so that the
// Wine tests can make the dialog's writes fail:
//
//   registry_lock lock     -> ok   (creates the subkey when missing; it stays readable and
//                                   deletable, but no value can be set or created in it)
//   registry_lock unlock   -> ok   (every right for everyone again)
//
// Exit code 0 on success, 1 when a registry call failed, 2 for a wrong command line.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr char kSubkey[] = "Software\\NimbraScreenSaver\\VedadaZeraz";

int Fail(const char* what, LONG code) {
    std::printf("error=%s %ld\n", what, code);
    return 1;
}

int SetAccess(bool locked) {
    HKEY key = nullptr;
    LONG result = RegCreateKeyExA(HKEY_CURRENT_USER, kSubkey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  READ_CONTROL | WRITE_DAC, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS) return Fail("create", result);

    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    alignas(DWORD) unsigned char aclBuffer[256];
    auto* acl = reinterpret_cast<PACL>(aclBuffer);
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
    InitializeAcl(acl, sizeof(aclBuffer), ACL_REVISION);
    const DWORD rights = locked ? KEY_READ | WRITE_DAC | DELETE : KEY_ALL_ACCESS;
    AddAccessAllowedAce(acl, ACL_REVISION, rights, everyone);
    SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
    result = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor);
    FreeSid(everyone);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return Fail("security", result);
    std::printf("ok\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "lock") == 0) return SetAccess(true);
    if (argc == 2 && std::strcmp(argv[1], "unlock") == 0) return SetAccess(false);
    std::printf("usage: registry_lock lock|unlock\n");
    return 2;
}

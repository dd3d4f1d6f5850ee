# A build with tests and no operator key gets a launcher release key pair of its own, made once
# per build tree, so that the tests and scripts/demo can publish signed launcher releases to the
# launcher they built. The private key never leaves the build tree. A release build passes the
# operator's public key with -DFROSTMARCH_UPDATE_PUBLIC_KEY=... and gets no key of its own.
option(FROSTMARCH_DEV_UPDATE_KEY "Without FROSTMARCH_UPDATE_PUBLIC_KEY, check releases against a key made for this build tree"
       ${FROSTMARCH_BUILD_TESTS})

set(FROSTMARCH_DEV_UPDATE_KEY_DIR ${CMAKE_BINARY_DIR}/dev-update-key)
if(FROSTMARCH_UPDATE_PUBLIC_KEY STREQUAL "" AND FROSTMARCH_DEV_UPDATE_KEY)
  set(private_key ${FROSTMARCH_DEV_UPDATE_KEY_DIR}/release.pem)
  set(public_key ${FROSTMARCH_DEV_UPDATE_KEY_DIR}/release.pub)
  if(NOT EXISTS ${private_key} OR NOT EXISTS ${public_key})
    find_program(OPENSSL_PROGRAM openssl REQUIRED)
    file(MAKE_DIRECTORY ${FROSTMARCH_DEV_UPDATE_KEY_DIR})
    # openssl writes private keys readable by their owner only.
    execute_process(COMMAND ${OPENSSL_PROGRAM} genpkey -algorithm ed25519 -out ${private_key}.tmp
                    RESULT_VARIABLE status ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "Could not make the build's release key: ${error}")
    endif()
    # The raw public key is the last 32 bytes of its DER form.
    execute_process(COMMAND ${OPENSSL_PROGRAM} pkey -in ${private_key}.tmp -pubout -outform DER
                    COMMAND tail -c 32
                    COMMAND ${OPENSSL_PROGRAM} base64 -A
                    OUTPUT_VARIABLE public_base64 RESULTS_VARIABLE statuses)
    if(NOT statuses STREQUAL "0;0;0" OR NOT public_base64 MATCHES "^[A-Za-z0-9+/]+=*$")
      message(FATAL_ERROR "Could not take the public half of the build's release key")
    endif()
    file(WRITE ${public_key} "${public_base64}\n")
    file(RENAME ${private_key}.tmp ${private_key})
  endif()
  file(STRINGS ${public_key} public_base64 LIMIT_COUNT 1)
  # A plain variable: the cache keeps the operator's (empty) setting.
  set(FROSTMARCH_UPDATE_PUBLIC_KEY "${public_base64}")
  set(FROSTMARCH_DEV_UPDATE_PRIVATE_KEY ${private_key})
  message(STATUS "Launcher releases are checked against this build tree's key ${public_key}")
endif()

# A launcher without a key would refuse every update it is offered, so a release build must name one.
if(FROSTMARCH_UPDATE_PUBLIC_KEY STREQUAL "")
  message(FATAL_ERROR "No launcher release key: pass the operator's public key with "
                      "-DFROSTMARCH_UPDATE_PUBLIC_KEY=... (frostmarch-cdn keygen makes one), or build with "
                      "-DFROSTMARCH_DEV_UPDATE_KEY=ON for a key of this build tree (tests and demos only)")
endif()
# Canonical base64 of 32 bytes: 43 characters, the last with two zero bits, and one '='.
string(LENGTH "${FROSTMARCH_UPDATE_PUBLIC_KEY}" key_length)
if(NOT key_length EQUAL 44 OR NOT FROSTMARCH_UPDATE_PUBLIC_KEY MATCHES "^[A-Za-z0-9+/]+[AEIMQUYcgkosw048]=$")
  message(FATAL_ERROR "FROSTMARCH_UPDATE_PUBLIC_KEY is not the base64 of a 32-byte Ed25519 public key: "
                      "\"${FROSTMARCH_UPDATE_PUBLIC_KEY}\" (use the line that frostmarch-cdn keygen prints)")
endif()

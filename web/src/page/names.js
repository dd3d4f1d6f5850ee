// Every command the page calls, every event it listens to and every kind of failure the launcher
// reports, named once. The native side declares the same names in src/commands/names.hpp
// (tests/page/names.test.js compares them).


export const COMMANDS = Object.freeze({
  applyGameSettings: 'apply_game_settings',
  checkLauncherUpdate: 'check_launcher_update',
  clearGameCache: 'clear_game_cache',
  downloadFullClient: 'download_full_client',
  getAppInfo: 'get_app_info',
  getConfigWtfStatus: 'get_config_wtf_status',
  getBrowserWindow: 'get_browser_window',
  getDiagnostics: 'get_diagnostics',
  getDisplayModes: 'get_display_modes',
  getInstallSpace: 'get_install_space',
  getLauncherPreferences: 'get_launcher_preferences',
  getNews: 'get_news',
  installPatches: 'install_patches',
  isLauncherDev: 'is_launcher_dev',
  launchWow: 'launch_wow',
  openBrowserUrl: 'open_browser_url',
  openLogFolder: 'open_log_folder',
  pauseClientDownload: 'pause_client_download',
  performLauncherUpdate: 'perform_launcher_update',
  quitLauncher: 'quit_launcher',
  repairClient: 'repair_client',
  setLauncherPreferences: 'set_launcher_preferences',
});

export const EVENTS = Object.freeze({
  clientDownloadProgress: 'client-download-progress',
  clientExtractProgress: 'client-extract-progress',
  clientRepairProgress: 'client-repair-progress',
  downloadFullClientDone: 'download-full-client-done',
  launcherUpdateProgress: 'launcher-update-progress',
  patchInstallDone: 'patch-install-done',
  patchProgress: 'patch-progress',
  repairClientDone: 'repair-client-done',
});

// What a failure is about, beside its text: the page chooses what it tells the player by these.
export const KINDS = Object.freeze({
  badSignature: 'bad-signature',
  busy: 'busy',
  damaged: 'damaged',
  diskFull: 'disk-full',
  failed: 'failed',
  insecure: 'insecure',
  invalidCall: 'invalid-call',
  noPermission: 'no-permission',
  notFound: 'not-found',
  paused: 'paused',
  serverFault: 'server-fault',
  tooLittleSpace: 'too-little-space',
  transient: 'transient',
  untrusted: 'untrusted',
});

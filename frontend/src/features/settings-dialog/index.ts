export {
  SettingsDialog,
  type SettingsCategoryId,
  type SettingsDialogProps,
} from "./SettingsDialog";

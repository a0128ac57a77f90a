// What the page's awaitable dialogs are asked, and the same request with its defaults filled in
// as their views draw it.

export interface PromptRequest {
  title: string;
  label?: string;
  defaultValue?: string;
  placeholder?: string;
  okLabel?: string;
}

export interface ConfirmRequest {
  title: string;
  message?: string;
  okLabel?: string;
  cancelLabel?: string;
  danger?: boolean;
}

export interface AlertRequest {
  title: string;
  message?: string;
  okLabel?: string;
  danger?: boolean;
}

type Filled<T, K extends keyof T> = T & Required<Pick<T, K>>;
export type OpenPrompt = Filled<PromptRequest, "defaultValue" | "okLabel">;
export type OpenConfirm = Filled<ConfirmRequest, "okLabel" | "cancelLabel" | "danger">;
export type OpenAlert = Filled<AlertRequest, "okLabel" | "danger">;

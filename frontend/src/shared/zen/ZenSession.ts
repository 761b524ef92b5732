import type { ShortFields } from "@/shared/ai/actions";

type TextSetter = (text: string) => void;

export interface FieldSetters {
  gratitude: TextSetter;
  memory: TextSetter;
  accomplishments: TextSetter;
}

export type EnterZen = (
  text: string,
  textSetter: TextSetter,
  saveFn: (text: string) => Promise<void>,
  fieldSetters: FieldSetters,
  fieldGetters?: () => ShortFields,
) => void;

import { type InputHTMLAttributes, type ReactNode, useId } from 'react';

interface FormFieldProps extends InputHTMLAttributes<HTMLInputElement> {
  label: string;
  /** A short note under the field, read out together with it. */
  hint?: ReactNode;
}

/** A labelled field of the sign-in and account forms. */
export function FormField({ label, hint, ...input }: FormFieldProps) {
  const hintId = useId();
  return (
    <label className="auth-field">
      <span>{label}</span>
      <input {...input} aria-describedby={hint ? hintId : input['aria-describedby']} />
      {hint && (
        <small id={hintId} className="auth-hint">
          {hint}
        </small>
      )}
    </label>
  );
}

/** What went wrong with a form, announced as soon as it shows; nothing without a text. */
export function FormError({ text }: { text: string | null | undefined }) {
  return text ? (
    <p className="auth-error" role="alert">
      {text}
    </p>
  ) : null;
}
